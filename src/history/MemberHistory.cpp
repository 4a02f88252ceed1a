#include "history/MemberHistory.h"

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
    // The version of kSchema.
    "PRAGMA user_version = 3",
};

void addRunCountColumns(HistorySession& session);
void intoSpansOfRuns(HistorySession& session);

// Version 1 kept no counts with the runs, and neither an index of numbers nor the names;
// version 2 kept every value of a span in the span, and each span with its group.
constexpr HistoryUpgrade kUpgrades[] = {{1, addRunCountColumns}, {2, intoSpansOfRuns}};

constexpr HistorySchema kSchema{3, kSchemaStatements, kUpgrades};

// A span's member values, from spans as "s" with the texts it refers to.
constexpr const char* kSpanColumns = "s.number, s.nick, s.card, tj.text, ts.text, tl.text, tr.text";
constexpr const char* kSpansWithTexts =
    " FROM spans s JOIN texts tj ON tj.id = s.joined JOIN texts ts ON ts.id = s.last_spoke"
    " JOIN texts tl ON tl.id = s.level JOIN texts tr ON tr.id = s.role";
// The spans that began in a run of the group bound first.
constexpr const char* kSpansOfGroup = "s.first_run IN (SELECT id FROM runs WHERE group_id = ?)";
constexpr const char* kSpanOrder = " ORDER BY s.first_run, s.seq";

HistoryStore storeIn(const std::string& folder, const HistoryOptions& options) {
    return HistoryStore(folder, kHistoryFileName, kSchema, options.busyTimeoutMs);
}

std::string timeText(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

QString qstr(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text(const QVariant& value) {
    return value.toString().toStdString();
}

// A member number as the store keeps it: an integer where the text is one written the usual way
// (no sign, no leading zero, at most 18 digits), which reads back as the same text; the text
// itself otherwise. kNumberOfText does the same in SQL.
QVariant numberValue(const std::string& number) {
    const bool usual =
        !number.empty() && number.size() <= 18 && number[0] >= '1' && number[0] <= '9' &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    return usual ? QVariant(static_cast<qlonglong>(std::stoll(number))) : QVariant(qstr(number));
}

constexpr const char* kNumberOfText =
    "CASE WHEN number GLOB '[1-9]*' AND number NOT GLOB '*[^0-9]*' AND length(number) <= 18"
    " THEN CAST(number AS INTEGER) ELSE number END";

// A span as its key: its first run and its place among that run's new spans.
struct SpanKey {
    qint64 firstRun = 0;
    qint64 seq = 0;
};

struct OpenSpan {
    SpanKey key;
    const SnapshotMember* member = nullptr;
};

HistoryRun runFrom(const QSqlQuery& query, int at, const std::string& groupNumber) {
    HistoryRun run;
    run.id = query.value(at).toLongLong();
    run.time = text(query.value(at + 1));
    run.groupName = text(query.value(at + 2));
    run.membersRead = query.value(at + 3).toInt();
    run.groupNumber = groupNumber;
    return run;
}

SnapshotMember memberFrom(const QSqlQuery& query, int at) {
    return {text(query.value(at)),     text(query.value(at + 1)), text(query.value(at + 2)),
            text(query.value(at + 3)), text(query.value(at + 4)), text(query.value(at + 5)),
            text(query.value(at + 6))};
}

// The group's id, or nothing when the store has no run of it.
std::optional<qint64> groupId(HistorySession& session, const std::string& groupNumber) {
    const auto id = session.value("SELECT id FROM groups WHERE number = ?", {qstr(groupNumber)});
    return id ? std::optional<qint64>(id->toLongLong()) : std::nullopt;
}

std::optional<HistoryRun> latestRun(HistorySession& session, qint64 group,
                                    const std::string& groupNumber) {
    auto query = session.run(
        "SELECT id, ran_at, group_name, members_read FROM runs WHERE group_id = ?"
        " ORDER BY id DESC LIMIT 1",
        {group});
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return runFrom(*query, 0, groupNumber);
}

// The members of a text of records split by char(30), each of seven fields split by char(31).
MemberSnapshot membersFromText(std::string_view all) {
    MemberSnapshot members;
    while (!all.empty()) {
        const std::size_t end = std::min(all.find('\x1e'), all.size());
        std::string_view record = all.substr(0, end);
        all.remove_prefix(std::min(end + 1, all.size()));
        std::string* fields[7];
        SnapshotMember& member = members.emplace_back();
        fields[0] = &member.number;
        fields[1] = &member.nick;
        fields[2] = &member.card;
        fields[3] = &member.joined;
        fields[4] = &member.lastSpoke;
        fields[5] = &member.level;
        fields[6] = &member.role;
        for (std::string* field : fields) {
            const std::size_t cut = std::min(record.find('\x1f'), record.size());
            field->assign(record.substr(0, cut));
            record.remove_prefix(std::min(cut + 1, record.size()));
        }
    }
    return members;
}

// The members the group's latest run saw, with the keys of their open spans.
struct LatestMembers {
    MemberSnapshot members;
    std::vector<SpanKey> spanKeys;
};

std::optional<LatestMembers> latestMembers(HistorySession& session, qint64 group) {
    const std::string sql = std::string("SELECT s.first_run, s.seq, ") + kSpanColumns +
                            kSpansWithTexts + " WHERE " + kSpansOfGroup +
                            " AND s.until_run IS NULL" + kSpanOrder;
    auto query = session.run(sql.c_str(), {group});
    if (!query) {
        return std::nullopt;
    }
    LatestMembers latest;
    while (query->next()) {
        latest.spanKeys.push_back({query->value(0).toLongLong(), query->value(1).toLongLong()});
        latest.members.push_back(memberFrom(*query, 2));
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return latest;
}

// The members of the group's latest run, in one value for the whole group: reading them value
// by value through the driver costs ten times as much.
MemberSnapshot latestMembersAtOnce(HistorySession& session, qint64 group) {
    const std::string sql =
        std::string(
            "SELECT group_concat(number || char(31) || nick || char(31) || card ||"
            " char(31) || joined || char(31) || last_spoke || char(31) || level ||"
            " char(31) || role, char(30)) FROM (SELECT s.number AS number, s.nick AS nick,"
            " s.card AS card, tj.text AS joined, ts.text AS last_spoke, tl.text AS level,"
            " tr.text AS role") +
        kSpansWithTexts + " WHERE " + kSpansOfGroup + " AND s.until_run IS NULL" + kSpanOrder + ")";
    const auto all = session.value(sql.c_str(), {group});
    if (!all || all->isNull()) {
        return {};
    }
    return membersFromText(all->toByteArray().toStdString());
}

// The numbers of the members of the group's latest run, in no order: without one the scan takes
// a third less.
std::vector<std::string> latestNumbers(HistorySession& session, qint64 group) {
    const std::string sql =
        std::string("SELECT group_concat(s.number, char(30)) FROM spans s WHERE ") + kSpansOfGroup +
        " AND s.until_run IS NULL";
    std::vector<std::string> numbers;
    const auto all = session.value(sql.c_str(), {group});
    if (!all || all->isNull()) {
        return numbers;
    }
    const QByteArray text = all->toByteArray();
    std::string_view rest(text.constData(), static_cast<std::size_t>(text.size()));
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\x1e'), rest.size());
        numbers.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return numbers;
}

// Every text of the store by its id.
std::unordered_map<qint64, std::string> textsById(HistorySession& session) {
    std::unordered_map<qint64, std::string> texts;
    auto query = session.run("SELECT id, text FROM texts", {});
    while (query && query->next()) {
        texts.emplace(query->value(0).toLongLong(), text(query->value(1)));
    }
    if (query && query->lastError().isValid()) {
        session.fail(query->lastError());
    }
    return texts;
}

// The members of the group's latest run by their join, last message and role.
std::vector<MembersAlike> latestAlike(HistorySession& session, qint64 group,
                                      const std::unordered_map<qint64, std::string>& texts) {
    const std::string sql =
        std::string("SELECT s.joined, s.last_spoke, s.role, count(*) FROM spans s WHERE ") +
        kSpansOfGroup + " AND s.until_run IS NULL GROUP BY s.joined, s.last_spoke, s.role";
    std::vector<MembersAlike> alike;
    auto query = session.run(sql.c_str(), {group});
    const auto textOf = [&texts](const QVariant& id) {
        const auto found = texts.find(id.toLongLong());
        return found != texts.end() ? found->second : std::string();
    };
    while (query && query->next()) {
        alike.push_back({textOf(query->value(0)), textOf(query->value(1)), textOf(query->value(2)),
                         query->value(3).toInt()});
    }
    if (query && query->lastError().isValid()) {
        session.fail(query->lastError());
    }
    return alike;
}

// The members of the spans that meet `condition`, with its values bound in order.
std::optional<MemberSnapshot> spansWhere(HistorySession& session, const char* condition,
                                         std::initializer_list<QVariant> values) {
    const std::string sql = std::string("SELECT ") + kSpanColumns + kSpansWithTexts + " WHERE " +
                            condition + kSpanOrder;
    auto query = session.run(sql.c_str(), values);
    if (!query) {
        return std::nullopt;
    }
    MemberSnapshot members;
    while (query->next()) {
        members.push_back(memberFrom(*query, 0));
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return members;
}

std::optional<MemberSnapshot> membersAt(HistorySession& session, qint64 group, qint64 run) {
    return spansWhere(session,
                      "s.first_run IN (SELECT id FROM runs WHERE group_id = ? AND id <= ?)"
                      " AND (s.until_run IS NULL OR s.until_run > ?)",
                      {group, run, run});
}

// The members seen in run `seen` of the group with values other than in run `other`, or not
// seen there: a span that covers both runs holds no change between them, so the changes from
// one run to the other are the changes between these few.
std::optional<MemberSnapshot> differingIn(HistorySession& session, qint64 group, qint64 seen,
                                          qint64 other) {
    return spansWhere(session,
                      "s.first_run IN (SELECT id FROM runs WHERE group_id = ? AND id <= ?)"
                      " AND (s.until_run IS NULL OR s.until_run > ?)"
                      " AND NOT (s.first_run <= ? AND (s.until_run IS NULL OR s.until_run > ?))",
                      {group, seen, seen, other, other});
}

HistoryComparison compared(std::optional<HistoryRun> base, const MemberSnapshot& from,
                           const MemberSnapshot& to) {
    HistoryComparison comparison;
    if (!base) {
        return comparison;
    }
    comparison.changes = membershipChanges(from, to);
    comparison.counts = countChanges(comparison.changes);
    comparison.base = std::move(base);
    return comparison;
}

// Keeps the member's nick and card among the names a search reads.
void addNames(HistorySession& session, QSqlQuery& insert, const SnapshotMember& member) {
    for (const std::string* name : {&member.nick, &member.card}) {
        if (!name->empty()) {
            session.run(insert, {qstr(*name), numberValue(member.number)});
        }
    }
}

// The ids of the texts in the store, loaded once for a save, which adds those it needs.
class TextIds {
public:
    explicit TextIds(HistorySession& session)
        : session_(session), insert_(session.prepare("INSERT INTO texts (text) VALUES (?)")) {
        auto query = session.run("SELECT id, text FROM texts", {});
        while (query && query->next()) {
            ids_.emplace(text(query->value(1)), query->value(0).toLongLong());
        }
    }

    // Nothing once the session has failed.
    QVariant of(const std::string& value) {
        if (const auto found = ids_.find(value); found != ids_.end()) {
            return found->second;
        }
        if (!insert_ || !session_.run(*insert_, {qstr(value)})) {
            return {};
        }
        const qint64 id = insert_->lastInsertId().toLongLong();
        ids_.emplace(value, id);
        return id;
    }

private:
    HistorySession& session_;
    std::optional<QSqlQuery> insert_;
    std::unordered_map<std::string, qint64> ids_;
};

// A run saved, and its members compared with the group's previous run.
struct SavedRun {
    HistoryRun run;
    HistoryComparison comparison;
};

// Adds the run and its members' spans within the store's transaction, and tells `saved` of them;
// they count only once the store has committed the transaction.
Result<void> saveInto(HistorySession& session, const std::string& groupNumber,
                      const std::string& groupName, const std::string& time,
                      const MemberSnapshot& members, SavedRun& saved) {
    std::optional<qint64> group = groupId(session, groupNumber);
    if (group) {
        session.run("UPDATE groups SET name = ? WHERE id = ?", {qstr(groupName), *group});
    } else if (auto inserted = session.run("INSERT INTO groups (number, name) VALUES (?, ?)",
                                           {qstr(groupNumber), qstr(groupName)})) {
        group = inserted->lastInsertId().toLongLong();
    }
    std::optional<HistoryRun> previous;
    std::optional<LatestMembers> latest;
    std::optional<qint64> runId;
    HistoryComparison comparison;
    if (group) {
        previous = latestRun(session, *group, groupNumber);
        latest = latestMembers(session, *group);
    }
    if (group && latest) {
        comparison = compared(previous, latest->members, members);
        const bool counted = comparison.base.has_value();
        const auto count = [counted](int n) { return counted ? QVariant(n) : QVariant(); };
        if (auto inserted = session.run(
                "INSERT INTO runs (group_id, ran_at, group_name, members_read, joined_count,"
                " left_count, renamed_count) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {*group, qstr(time), qstr(groupName), static_cast<int>(members.size()),
                 count(comparison.counts.joined), count(comparison.counts.left),
                 count(comparison.counts.renamed)})) {
            runId = inserted->lastInsertId().toLongLong();
        }
    }
    if (session.ok() && group && latest && runId) {
        std::unordered_map<std::string_view, OpenSpan> open;
        open.reserve(latest->members.size());
        for (std::size_t i = 0; i < latest->members.size(); ++i) {
            open.emplace(latest->members[i].number,
                         OpenSpan{latest->spanKeys[i], &latest->members[i]});
        }
        auto close =
            session.prepare("UPDATE spans SET until_run = ? WHERE first_run = ? AND seq = ?");
        auto insert = session.prepare(
            "INSERT INTO spans (first_run, seq, number, nick, card, joined, last_spoke, level,"
            " role) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        TextIds texts(session);
        qint64 seq = 0;
        auto name = session.prepare("INSERT OR IGNORE INTO names (name, number) VALUES (?, ?)");
        for (const SnapshotMember& m : members) {
            if (!close || !insert || !name || !session.ok()) {
                break;
            }
            bool sameNames = false;
            const auto found = open.find(m.number);
            if (found != open.end()) {
                const SnapshotMember& before = *found->second.member;
                const bool same = before == m;
                sameNames = before.nick == m.nick && before.card == m.card;
                const SpanKey span = found->second.key;
                open.erase(found);
                if (same) {
                    continue;
                }
                session.run(*close, {*runId, span.firstRun, span.seq});
            }
            session.run(*insert, {*runId, seq++, numberValue(m.number), qstr(m.nick), qstr(m.card),
                                  texts.of(m.joined), texts.of(m.lastSpoke), texts.of(m.level),
                                  texts.of(m.role)});
            if (!sameNames) {
                addNames(session, *name, m);
            }
        }
        // Whoever is still open was not seen by this run.
        for (const auto& [number, span] : open) {
            (void)number;
            if (!close || !session.ok()) {
                break;
            }
            session.run(*close, {*runId, span.key.firstRun, span.key.seq});
        }
    }
    if (!session.ok()) {
        return {};
    }
    if (!runId || !latest) {
        return Error(HistoryError::Sqlite, "no run was added");
    }
    saved.run = HistoryRun{*runId, groupNumber, groupName, time, static_cast<int>(members.size())};
    saved.comparison = std::move(comparison);
    return {};
}

struct StoredRun {
    HistoryRun run;
    qint64 group = 0;
};

std::optional<StoredRun> storedRun(HistorySession& session, std::int64_t runId) {
    auto query = session.run(
        "SELECT r.group_id, g.number, r.id, r.ran_at, r.group_name, r.members_read"
        " FROM runs r JOIN groups g ON g.id = r.group_id WHERE r.id = ?",
        {static_cast<qint64>(runId)});
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return StoredRun{runFrom(*query, 2, text(query->value(1))), query->value(0).toLongLong()};
}

// A span as the store keeps it.
struct StoredSpan {
    SnapshotMember member;
    qint64 group = 0;
    qint64 firstRun = 0;
    std::optional<qint64> untilRun;
};

std::optional<std::vector<StoredSpan>> storedSpans(HistorySession& session, const char* condition,
                                                   std::initializer_list<QVariant> values) {
    const std::string sql = std::string("SELECT ") + kSpanColumns +
                            ", s.first_run, s.until_run, r.group_id" + kSpansWithTexts +
                            " JOIN runs r ON r.id = s.first_run WHERE " + condition + kSpanOrder;
    auto query = session.run(sql.c_str(), values);
    if (!query) {
        return std::nullopt;
    }
    std::vector<StoredSpan> spans;
    while (query->next()) {
        StoredSpan& span = spans.emplace_back();
        span.member = memberFrom(*query, 0);
        span.firstRun = query->value(7).toLongLong();
        if (!query->value(8).isNull()) {
            span.untilRun = query->value(8).toLongLong();
        }
        span.group = query->value(9).toLongLong();
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return spans;
}

// The changes of each of a group's runs (`runIds`, oldest first) since the run before it; none
// for the first. A span that covers two runs that follow each other holds no change between
// them, so the changes of run R lie between the spans that end at R and those that begin at R.
std::vector<std::vector<MemberChange>> changesOfRuns(const std::vector<StoredSpan>& spans,
                                                     const std::vector<qint64>& runIds) {
    std::unordered_map<qint64, MemberSnapshot> ending;
    std::unordered_map<qint64, MemberSnapshot> beginning;
    for (const StoredSpan& span : spans) {
        beginning[span.firstRun].push_back(span.member);
        if (span.untilRun) {
            ending[*span.untilRun].push_back(span.member);
        }
    }
    std::vector<std::vector<MemberChange>> changes(runIds.size());
    for (std::size_t i = 1; i < runIds.size(); ++i) {
        changes[i] = membershipChanges(ending[runIds[i]], beginning[runIds[i]]);
    }
    return changes;
}

std::vector<RunFigures> figuresOf(HistorySession& session, qint64 group,
                                  const std::string& groupNumber) {
    std::vector<RunFigures> figures;
    auto query = session.run(
        "SELECT id, ran_at, group_name, members_read, joined_count, left_count, renamed_count"
        " FROM runs WHERE group_id = ? ORDER BY id",
        {group});
    while (query && query->next()) {
        RunFigures& run = figures.emplace_back();
        run.run = runFrom(*query, 0, groupNumber);
        if (!query->value(4).isNull()) {
            run.changes = ChangeCounts{query->value(4).toInt(), query->value(5).toInt(),
                                       query->value(6).toInt()};
        }
    }
    if (query && query->lastError().isValid()) {
        session.fail(query->lastError());
    }
    return figures;
}

std::vector<qint64> idsOf(const std::vector<RunFigures>& runs) {
    std::vector<qint64> ids;
    ids.reserve(runs.size());
    for (const RunFigures& run : runs) {
        ids.push_back(run.run.id);
    }
    return ids;
}

// Gives a version 1 store the runs' columns of counts and the names, which the next step
// carries over; the counts themselves are worked out once the spans are in today's layout.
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

// `text` as a LIKE pattern that matches it anywhere, its own % and _ taken as they are.
QString containing(const std::string& text) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : qstr(text)) {
        if (c == u'%' || c == u'_' || c == u'\\') {
            pattern += u'\\';
        }
        pattern += c;
    }
    return pattern + u'%';
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

// A group's runs and its name, for the stays of its members.
struct GroupRuns {
    std::string number;
    std::string name;
    std::vector<HistoryRun> runs;  // oldest first
};

GroupRuns groupRuns(HistorySession& session, qint64 group) {
    GroupRuns runs;
    if (auto names = session.run("SELECT number, name FROM groups WHERE id = ?", {group});
        names && names->next()) {
        runs.number = text(names->value(0));
        runs.name = text(names->value(1));
    }
    for (RunFigures& figures : figuresOf(session, group, runs.number)) {
        runs.runs.push_back(std::move(figures.run));
    }
    return runs;
}

const HistoryRun* runOf(const GroupRuns& group, qint64 id) {
    const auto found =
        std::lower_bound(group.runs.begin(), group.runs.end(), id,
                         [](const HistoryRun& run, qint64 wanted) { return run.id < wanted; });
    return found != group.runs.end() && found->id == id ? &*found : nullptr;
}

// The member's stays in a group, from their spans there, oldest first: spans that follow each
// other without a run between are one stay.
void addStays(const std::string& number, const GroupRuns& group,
              const std::vector<StoredSpan>& spans, std::vector<MemberStay>& stays) {
    std::optional<MemberStay> stay;
    std::optional<qint64> until;
    const auto finish = [&] {
        if (!stay) {
            return;
        }
        if (until) {
            // The last run before the one that no longer saw them.
            const auto next = std::lower_bound(
                group.runs.begin(), group.runs.end(), *until,
                [](const HistoryRun& run, qint64 wanted) { return run.id < wanted; });
            if (next != group.runs.begin()) {
                stay->lastSeen = *std::prev(next);
            }
            if (const HistoryRun* left = runOf(group, *until)) {
                stay->leftBy = *left;
            }
        } else if (!group.runs.empty()) {
            stay->lastSeen = group.runs.back();
        }
        stays.push_back(std::move(*stay));
        stay.reset();
    };
    for (const StoredSpan& span : spans) {
        if (!stay || !until || *until != span.firstRun) {
            finish();
            stay = MemberStay{};
            stay->number = number;
            stay->groupNumber = group.number;
            stay->groupName = group.name;
            if (const HistoryRun* first = runOf(group, span.firstRun)) {
                stay->firstSeen = *first;
            }
        }
        until = span.untilRun;
        stay->joined = span.member.joined;
        addOnce(stay->cards, span.member.card);
        addOnce(stay->nicks, span.member.nick);
    }
    finish();
}

}  // namespace

MemberHistory::MemberHistory(std::string folder, HistoryOptions options)
    : folder_(std::move(folder)), options_(options) {}

std::string MemberHistory::path() const {
    return storeIn(folder_, options_).path();
}

Result<HistoryComparison> MemberHistory::compareWithLatestRun(const std::string& groupNumber,
                                                              const MemberSnapshot& members) const {
    const HistoryStore store = storeIn(folder_, options_);
    HistoryComparison comparison;
    if (!store.exists()) {
        return comparison;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        if (const std::optional<qint64> group = groupId(session, groupNumber)) {
            std::optional<HistoryRun> previous = latestRun(session, *group, groupNumber);
            const std::optional<LatestMembers> latest = latestMembers(session, *group);
            if (session.ok() && latest) {
                comparison = compared(std::move(previous), latest->members, uniqueMembers(members));
            }
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    return comparison;
}

HistorySave MemberHistory::saveRun(const std::string& groupNumber, const std::string& groupName,
                                   const std::tm& when, const MemberSnapshot& members) {
    const MemberSnapshot unique = uniqueMembers(members);
    const std::string time = timeText(when);
    SavedRun saved;
    const StoreWrite written = storeIn(folder_, options_).write(when, [&](HistorySession& session) {
        return saveInto(session, groupNumber, groupName, time, unique, saved);
    });
    HistorySave save;
    save.setAside = written.setAside;
    if (!written.written) {
        save.error = written.written.error();
        return save;
    }
    save.saved = true;
    save.run = std::move(saved.run);
    save.comparison = std::move(saved.comparison);
    return save;
}

Result<std::vector<HistoryGroup>> MemberHistory::groups() const {
    const HistoryStore store = storeIn(folder_, options_);
    std::vector<HistoryGroup> groups;
    if (!store.exists()) {
        return groups;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        auto query = session.run(
            "SELECT g.number, r.id, r.ran_at, r.group_name, r.members_read"
            " FROM runs r JOIN groups g ON g.id = r.group_id ORDER BY g.id, r.id",
            {});
        while (query && query->next()) {
            const std::string number = text(query->value(0));
            if (groups.empty() || groups.back().number != number) {
                groups.push_back({number, {}, {}});
            }
            HistoryGroup& group = groups.back();
            group.runs.push_back(runFrom(*query, 1, number));
            group.name = group.runs.back().groupName;
        }
        if (query && query->lastError().isValid()) {
            session.fail(query->lastError());
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const HistoryGroup& a, const HistoryGroup& b) {
                         return std::tie(a.name, a.number) < std::tie(b.name, b.number);
                     });
    return groups;
}

std::optional<MemberSnapshot> MemberHistory::membersOf(std::int64_t runId) const {
    const HistoryStore store = storeIn(folder_, options_);
    if (!store.exists()) {
        return std::nullopt;
    }
    std::optional<MemberSnapshot> members;
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        const std::optional<StoredRun> run = storedRun(session, runId);
        if (run) {
            members = membersAt(session, run->group, run->run.id);
        }
        return {};
    });
    return read ? members : std::nullopt;
}

Result<HistoryComparison> MemberHistory::changesBetween(std::int64_t fromRunId,
                                                        std::int64_t toRunId) const {
    const HistoryStore store = storeIn(folder_, options_);
    if (!store.exists()) {
        return Error(HistoryError::NoHistory);
    }
    HistoryComparison comparison;
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        const std::optional<StoredRun> from = storedRun(session, fromRunId);
        const std::optional<StoredRun> to = storedRun(session, toRunId);
        if (!session.ok()) {
            return {};
        }
        if (!from || !to || from->group != to->group) {
            return Error(HistoryError::UnknownRuns);
        }
        const std::optional<MemberSnapshot> before =
            differingIn(session, from->group, fromRunId, toRunId);
        const std::optional<MemberSnapshot> after =
            differingIn(session, to->group, toRunId, fromRunId);
        if (before && after) {
            comparison = compared(from->run, *before, *after);
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    return comparison;
}

Result<std::vector<RunFigures>> MemberHistory::runFigures(const std::string& groupNumber) const {
    const HistoryStore store = storeIn(folder_, options_);
    std::vector<RunFigures> figures;
    if (!store.exists()) {
        return figures;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        if (const std::optional<qint64> group = groupId(session, groupNumber)) {
            figures = figuresOf(session, *group, groupNumber);
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    return figures;
}

Result<std::vector<GroupLatest>> MemberHistory::latestOfEveryGroup() const {
    Result<std::vector<GroupSpanChanges>> groups = changesWithin({}, {});
    if (!groups) {
        return groups.error();
    }
    std::vector<GroupLatest> latest;
    latest.reserve(groups->size());
    for (GroupSpanChanges& group : groups.value()) {
        latest.push_back(std::move(group.latest));
    }
    return latest;
}

Result<std::vector<GroupOutline>> MemberHistory::outlineOfEveryGroup() const {
    const HistoryStore store = storeIn(folder_, options_);
    std::vector<GroupOutline> groups;
    if (!store.exists()) {
        return groups;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        std::vector<qint64> ids;
        auto query = session.run("SELECT id, number FROM groups ORDER BY id", {});
        while (query && query->next()) {
            ids.push_back(query->value(0).toLongLong());
            groups.emplace_back().number = text(query->value(1));
        }
        const std::unordered_map<qint64, std::string> texts = textsById(session);
        for (std::size_t i = 0; i < ids.size() && session.ok(); ++i) {
            GroupOutline& group = groups[i];
            group.runs = figuresOf(session, ids[i], group.number);
            if (!group.runs.empty()) {
                group.name = group.runs.back().run.groupName;
            }
            group.numbers = latestNumbers(session, ids[i]);
            group.alike = latestAlike(session, ids[i], texts);
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GroupOutline& a, const GroupOutline& b) {
                         return std::tie(a.name, a.number) < std::tie(b.name, b.number);
                     });
    return groups;
}

Result<std::vector<GroupSpanChanges>> MemberHistory::changesWithin(const std::string& from,
                                                                   const std::string& to) const {
    const HistoryStore store = storeIn(folder_, options_);
    std::vector<GroupSpanChanges> groups;
    if (!store.exists()) {
        return groups;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        std::vector<qint64> ids;
        auto query = session.run("SELECT id, number FROM groups ORDER BY id", {});
        while (query && query->next()) {
            ids.push_back(query->value(0).toLongLong());
            groups.emplace_back().latest.number = text(query->value(1));
        }
        for (std::size_t i = 0; i < ids.size() && session.ok(); ++i) {
            GroupLatest& latest = groups[i].latest;
            latest.runs = figuresOf(session, ids[i], latest.number);
            if (!latest.runs.empty()) {
                latest.name = latest.runs.back().run.groupName;
            }
            latest.members = latestMembersAtOnce(session, ids[i]);
            std::vector<std::vector<MemberChange>> changes(latest.runs.size());
            const auto within = [&](const RunFigures& run) {
                return run.run.time > from && run.run.time <= to;
            };
            const auto first = std::find_if(latest.runs.begin(), latest.runs.end(), within);
            const auto last = std::find_if(latest.runs.rbegin(), latest.runs.rend(), within);
            if (first != latest.runs.end()) {
                // The changes of run R lie between the spans that end at R and those that begin
                // there, so these spans are all the span's runs need.
                const auto spans = storedSpans(
                    session,
                    "s.first_run IN (SELECT id FROM runs WHERE group_id = ?) AND"
                    " (s.first_run BETWEEN ? AND ? OR s.until_run BETWEEN ? AND ?)",
                    {ids[i], static_cast<qint64>(first->run.id), static_cast<qint64>(last->run.id),
                     static_cast<qint64>(first->run.id), static_cast<qint64>(last->run.id)});
                if (!spans) {
                    return {};
                }
                changes = changesOfRuns(*spans, idsOf(latest.runs));
            }
            for (std::size_t r = 0; r < latest.runs.size(); ++r) {
                groups[i].runs.push_back({latest.runs[r], within(latest.runs[r])
                                                              ? std::move(changes[r])
                                                              : std::vector<MemberChange>()});
            }
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const GroupSpanChanges& a, const GroupSpanChanges& b) {
                         return std::tie(a.latest.name, a.latest.number) <
                                std::tie(b.latest.name, b.latest.number);
                     });
    return groups;
}

Result<std::vector<RunChanges>> MemberHistory::groupHistory(const std::string& groupNumber) const {
    const HistoryStore store = storeIn(folder_, options_);
    std::vector<RunChanges> history;
    if (!store.exists()) {
        return history;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        const std::optional<qint64> group = groupId(session, groupNumber);
        if (!group) {
            return {};
        }
        std::vector<RunFigures> figures = figuresOf(session, *group, groupNumber);
        const auto spans = storedSpans(session, kSpansOfGroup, {*group});
        if (!spans || !session.ok()) {
            return {};
        }
        std::vector<std::vector<MemberChange>> changes = changesOfRuns(*spans, idsOf(figures));
        for (std::size_t i = 0; i < figures.size(); ++i) {
            history.push_back({std::move(figures[i]), std::move(changes[i])});
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    return history;
}

Result<MemberSearch> MemberHistory::findMembers(const std::string& searched,
                                                std::size_t maxMembers) const {
    const HistoryStore store = storeIn(folder_, options_);
    MemberSearch search;
    const std::string wanted = trimmed(searched);
    if (wanted.empty() || maxMembers == 0 || !store.exists()) {
        return search;
    }
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        // The member of that number first, through the index; then those of the names.
        std::vector<std::string> numbers;
        if (session.value("SELECT 1 FROM spans WHERE number = ? LIMIT 1", {numberValue(wanted)})) {
            numbers.push_back(wanted);
        }
        const QString pattern = containing(wanted);
        auto named =
            session.run("SELECT DISTINCT number FROM names WHERE name LIKE ? ESCAPE '\\' LIMIT ?",
                        {pattern, static_cast<qint64>(maxMembers) + 1});
        while (named && named->next()) {
            std::string number = text(named->value(0));
            if (number != wanted) {
                numbers.push_back(std::move(number));
            }
        }
        if (numbers.size() > maxMembers) {
            search.cut = true;
            numbers.resize(maxMembers);
        }
        std::unordered_map<qint64, GroupRuns> groups;
        for (const std::string& number : numbers) {
            const auto spans = storedSpans(session, "s.number = ?", {numberValue(number)});
            if (!spans || !session.ok()) {
                return {};
            }
            // The member's spans in each group, in the order of the runs.
            std::map<qint64, std::vector<StoredSpan>> byGroup;
            for (const StoredSpan& span : *spans) {
                byGroup[span.group].push_back(span);
            }
            for (const auto& [group, groupSpans] : byGroup) {
                auto found = groups.find(group);
                if (found == groups.end()) {
                    found = groups.emplace(group, groupRuns(session, group)).first;
                }
                addStays(number, found->second, groupSpans, search.stays);
            }
        }
        return {};
    });
    if (!read) {
        return read.error();
    }
    std::stable_sort(search.stays.begin(), search.stays.end(),
                     [](const MemberStay& a, const MemberStay& b) {
                         return std::tie(a.number, a.groupName, a.groupNumber, a.firstSeen.id) <
                                std::tie(b.number, b.groupName, b.groupNumber, b.firstSeen.id);
                     });
    return search;
}
