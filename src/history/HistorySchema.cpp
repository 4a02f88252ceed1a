// The store's layout and the upgrades of its older layouts.
#include "history/HistoryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "history/HistoryStore.h"

using namespace historyrows;

namespace {

// The tables of spans and names as the current layout has them, which an upgrade makes too.
constexpr const char* kSpansTable =
    "CREATE TABLE spans ("
    " first_run INTEGER NOT NULL REFERENCES runs(id),"
    " seq INTEGER NOT NULL,"
    " number NOT NULL,"
    " nick TEXT NOT NULL,"
    " card TEXT NOT NULL,"
    " joined INTEGER NOT NULL REFERENCES texts(id),"
    " last_spoke INTEGER NOT NULL REFERENCES texts(id),"
    " level INTEGER NOT NULL REFERENCES texts(id),"
    " role INTEGER NOT NULL REFERENCES texts(id),"
    " until_run INTEGER REFERENCES runs(id),"
    " PRIMARY KEY (first_run, seq)) WITHOUT ROWID";
// A member looked up by number, in every group.
constexpr const char* kSpansOfNumber = "CREATE INDEX spans_of_number ON spans(number)";
// Every card and nick a member had in any group, each once: what a search by name reads
// instead of every span, which a new last message alone also makes.
constexpr const char* kNamesTable =
    "CREATE TABLE names ("
    " name TEXT NOT NULL,"
    " number NOT NULL,"
    " PRIMARY KEY (name, number)) WITHOUT ROWID";
// What came of each group's latest read, complete or not, one row a group that each read of it
// replaces: no run, span or count refers to it, so a read that did not work is no run. The kind
// of outcome (and why a read was refused or stopped) is kept by name. latest_run is the group's
// latest run when the read was kept, NULL where it had none: a later run is a later complete
// read, whatever the row says.
constexpr const char* kLatestReadsTable =
    "CREATE TABLE latest_reads ("
    " group_number TEXT PRIMARY KEY,"
    " group_name TEXT NOT NULL,"
    " read_at TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " reason TEXT,"
    " error_code INTEGER,"
    " members_read INTEGER NOT NULL,"
    " members_shown INTEGER,"
    " files_failed INTEGER NOT NULL,"
    " latest_run INTEGER REFERENCES runs(id)) WITHOUT ROWID";

// The store's layout. A span holds one member's values from the run that first saw them
// (first_run) up to the run that no longer did (until_run, not included; NULL while the group's
// latest run still does). Run ids only grow, so "seen in run R" is first_run <= R < until_run.
// A span is known by its first run and its place among that run's new spans (seq); the runs
// tell whose group it is, and spans of a run that follow each other are the order the members
// were first seen in. Spans go in at the end of the table, so its pages stay full.
// A run keeps the counts of its changes since the group's previous run (NULL for the group's
// first run), so that the history's charts read no spans.
// Joins, last messages, levels and roles come from few values; each is kept once in texts and
// a span refers to it. A member number is kept as an integer where it is one written the usual
// way, and as the text it came as otherwise (so the column has no type).
constexpr const char* kSchemaStatements[] = {
    "CREATE TABLE groups ("
    " id INTEGER PRIMARY KEY,"
    " number TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL)",
    "CREATE TABLE runs ("
    " id INTEGER PRIMARY KEY,"
    " group_id INTEGER NOT NULL REFERENCES groups(id),"
    " ran_at TEXT NOT NULL,"
    " group_name TEXT NOT NULL,"
    " members_read INTEGER NOT NULL,"
    " joined_count INTEGER,"
    " left_count INTEGER,"
    " renamed_count INTEGER)",
    "CREATE INDEX runs_of_group ON runs(group_id, id)",
    // Each text once, which a save sees to (TextIds) rather than an index that a small store
    // would give a page of its own.
    "CREATE TABLE texts ("
    " id INTEGER PRIMARY KEY,"
    " text TEXT NOT NULL)",
    kSpansTable,
    kSpansOfNumber,
    kNamesTable,
    kLatestReadsTable,
    // The version of kSchema.
    "PRAGMA user_version = 4",
};

void addRunCountColumns(HistorySession& session);
void intoSpansOfRuns(HistorySession& session);
void addLatestReads(HistorySession& session);

// Version 1 kept no counts with the runs, and neither an index of numbers nor the names;
// version 2 kept every value of a span in the span, and each span with its group; version 3 kept
// no read but the complete runs.
constexpr HistoryUpgrade kUpgrades[] = {
    {1, addRunCountColumns}, {2, intoSpansOfRuns}, {3, addLatestReads}};

constexpr HistorySchema kSchema{4, kSchemaStatements, kUpgrades};

void addRunCountColumns(HistorySession& session) {
    for (const char* statement : {"ALTER TABLE runs ADD COLUMN joined_count INTEGER",
                                  "ALTER TABLE runs ADD COLUMN left_count INTEGER",
                                  "ALTER TABLE runs ADD COLUMN renamed_count INTEGER",
                                  "CREATE TABLE names (name TEXT NOT NULL, number TEXT NOT NULL,"
                                  " PRIMARY KEY (name, number)) WITHOUT ROWID",
                                  "INSERT OR IGNORE INTO names (name, number)"
                                  " SELECT nick, number FROM spans WHERE nick <> ''",
                                  "INSERT OR IGNORE INTO names (name, number)"
                                  " SELECT card, number FROM spans WHERE card <> ''"}) {
        session.execute(statement);
    }
}

// Works out the counts of the runs that have none but are not their group's first, from the
// spans: those of a store that kept no counts.
void addMissingRunCounts(HistorySession& session) {
    std::vector<qint64> groups;
    auto query = session.run(
        "SELECT DISTINCT group_id FROM runs r WHERE joined_count IS NULL"
        " AND id > (SELECT min(id) FROM runs f WHERE f.group_id = r.group_id) ORDER BY group_id",
        {});
    while (query && query->next()) {
        groups.push_back(query->value(0).toLongLong());
    }
    auto update = session.prepare(
        "UPDATE runs SET joined_count = ?, left_count = ?, renamed_count = ? WHERE id = ?");
    for (const qint64 group : groups) {
        const std::vector<qint64> runIds = idsOf(figuresOf(session, group, {}));
        const auto spans = storedSpans(session, kSpansOfGroup, {group});
        if (!spans || !update || !session.ok()) {
            return;
        }
        const std::vector<std::vector<MemberChange>> changes = changesOfRuns(*spans, runIds);
        for (std::size_t i = 1; i < runIds.size(); ++i) {
            const ChangeCounts counts = countChanges(changes[i]);
            session.run(*update, {counts.joined, counts.left, counts.renamed, runIds[i]});
        }
    }
}

// Brings the spans and names of a version 2 store into today's layout, every value kept: the
// texts a span held go into texts, the spans of each run keep the order of their ids, and the
// numbers become integers where they are written the usual way. The old tables' pages are left
// free in the file for the runs to come.
void intoSpansOfRuns(HistorySession& session) {
    const std::string number = kNumberOfText;
    const std::string spans =
        "INSERT INTO new_spans (first_run, seq, number, nick, card, joined, last_spoke, level,"
        " role, until_run) SELECT first_run, row_number() OVER (PARTITION BY first_run ORDER BY"
        " id), " +
        number +
        ", nick, card, (SELECT id FROM texts WHERE text = joined),"
        " (SELECT id FROM texts WHERE text = last_spoke), (SELECT id FROM texts WHERE text ="
        " level), (SELECT id FROM texts WHERE text = role), until_run FROM spans"
        " ORDER BY first_run, id";
    const std::string names =
        "INSERT INTO new_names (name, number) SELECT name, " + number + " FROM names";
    const std::string spansTable =
        std::string(kSpansTable)
            .replace(0, std::string_view("CREATE TABLE spans").size(), "CREATE TABLE new_spans");
    const std::string namesTable =
        std::string(kNamesTable)
            .replace(0, std::string_view("CREATE TABLE names").size(), "CREATE TABLE new_names");
    for (const std::string& statement :
         {std::string("CREATE TABLE texts (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"),
          std::string("INSERT INTO texts (text) SELECT joined FROM spans UNION SELECT last_spoke"
                      " FROM spans UNION SELECT level FROM spans UNION SELECT role FROM spans"),
          std::string("CREATE INDEX texts_while_upgrading ON texts(text)"), spansTable, spans,
          std::string("DROP INDEX texts_while_upgrading"), std::string("DROP TABLE spans"),
          std::string("ALTER TABLE new_spans RENAME TO spans"), std::string(kSpansOfNumber),
          namesTable, names, std::string("DROP TABLE names"),
          std::string("ALTER TABLE new_names RENAME TO names")}) {
        session.execute(statement.c_str());
    }
    addMissingRunCounts(session);
}

// The table of the latest reads, empty: of the reads before, the store kept the complete runs
// alone, and the overview takes a group's latest run for its latest read.
void addLatestReads(HistorySession& session) {
    session.execute(kLatestReadsTable);
}

// `text` as a LIKE pattern that matches it anywhere, its own % and _ taken as they are.
}  // namespace

namespace historyrows {

HistoryStore storeIn(const std::string& folder, const HistoryOptions& options) {
    return HistoryStore(folder, kHistoryFileName, kSchema, options.busyTimeoutMs);
}

}  // namespace historyrows
