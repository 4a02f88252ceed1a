#include "extract/MemberHistory.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "extract/HistoryStore.h"

namespace {

// The store's layout. A span holds one member's values from the run that first saw them
// (first_run) up to the run that no longer did (until_run, not included; NULL while the group's
// latest run still does). Run ids only grow, so "seen in run R" is first_run <= R < until_run.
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
    " members_read INTEGER NOT NULL)",
    "CREATE INDEX runs_of_group ON runs(group_id, id)",
    "CREATE TABLE spans ("
    " id INTEGER PRIMARY KEY,"
    " group_id INTEGER NOT NULL REFERENCES groups(id),"
    " number TEXT NOT NULL,"
    " nick TEXT NOT NULL,"
    " card TEXT NOT NULL,"
    " joined TEXT NOT NULL,"
    " last_spoke TEXT NOT NULL,"
    " level TEXT NOT NULL,"
    " role TEXT NOT NULL,"
    " first_run INTEGER NOT NULL REFERENCES runs(id),"
    " until_run INTEGER REFERENCES runs(id))",
    "CREATE INDEX spans_of_group ON spans(group_id, until_run)",
    // The version of kSchema.
    "PRAGMA user_version = 1",
};
constexpr HistorySchema kSchema{1, kSchemaStatements};

constexpr const char* kSpanColumns = "number, nick, card, joined, last_spoke, level, role";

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

struct OpenSpan {
    qint64 id = 0;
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

// The members the group's latest run saw, with the ids of their open spans.
struct LatestMembers {
    MemberSnapshot members;
    std::vector<qint64> spanIds;
};

std::optional<LatestMembers> latestMembers(HistorySession& session, qint64 group) {
    const std::string sql = std::string("SELECT id, ") + kSpanColumns +
                            " FROM spans WHERE group_id = ? AND until_run IS NULL ORDER BY id";
    auto query = session.run(sql.c_str(), {group});
    if (!query) {
        return std::nullopt;
    }
    LatestMembers latest;
    while (query->next()) {
        latest.spanIds.push_back(query->value(0).toLongLong());
        latest.members.push_back(memberFrom(*query, 1));
    }
    if (query->lastError().isValid()) {
        session.fail(query->lastError());
        return std::nullopt;
    }
    return latest;
}

// The members of the spans that meet `condition`, with its values bound in order.
std::optional<MemberSnapshot> spansWhere(HistorySession& session, const char* condition,
                                         std::initializer_list<QVariant> values) {
    const std::string sql =
        std::string("SELECT ") + kSpanColumns + " FROM spans WHERE " + condition + " ORDER BY id";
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
                      "group_id = ? AND first_run <= ? AND (until_run IS NULL OR until_run > ?)",
                      {group, run, run});
}

// The members seen in run `seen` of the group with values other than in run `other`, or not
// seen there: a span that covers both runs holds no change between them, so the changes from
// one run to the other are the changes between these few.
std::optional<MemberSnapshot> differingIn(HistorySession& session, qint64 group, qint64 seen,
                                          qint64 other) {
    return spansWhere(session,
                      "group_id = ? AND first_run <= ? AND (until_run IS NULL OR until_run > ?)"
                      " AND NOT (first_run <= ? AND (until_run IS NULL OR until_run > ?))",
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
    if (group) {
        previous = latestRun(session, *group, groupNumber);
        latest = latestMembers(session, *group);
        if (auto inserted = session.run(
                "INSERT INTO runs (group_id, ran_at, group_name, members_read) VALUES (?, ?, ?, ?)",
                {*group, qstr(time), qstr(groupName), static_cast<int>(members.size())})) {
            runId = inserted->lastInsertId().toLongLong();
        }
    }
    if (session.ok() && group && latest && runId) {
        std::unordered_map<std::string_view, OpenSpan> open;
        open.reserve(latest->members.size());
        for (std::size_t i = 0; i < latest->members.size(); ++i) {
            open.emplace(latest->members[i].number,
                         OpenSpan{latest->spanIds[i], &latest->members[i]});
        }
        auto close = session.prepare("UPDATE spans SET until_run = ? WHERE id = ?");
        const std::string insertSql =
            std::string("INSERT INTO spans (group_id, ") + kSpanColumns +
            ", first_run, until_run) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)";
        auto insert = session.prepare(insertSql.c_str());
        for (const SnapshotMember& m : members) {
            if (!close || !insert || !session.ok()) {
                break;
            }
            const auto found = open.find(m.number);
            if (found != open.end()) {
                const bool same = *found->second.member == m;
                const qint64 spanId = found->second.id;
                open.erase(found);
                if (same) {
                    continue;
                }
                session.run(*close, {*runId, spanId});
            }
            session.run(*insert,
                        {*group, qstr(m.number), qstr(m.nick), qstr(m.card), qstr(m.joined),
                         qstr(m.lastSpoke), qstr(m.level), qstr(m.role), *runId});
        }
        // Whoever is still open was not seen by this run.
        for (const auto& [number, span] : open) {
            (void)number;
            if (!close || !session.ok()) {
                break;
            }
            session.run(*close, {*runId, span.id});
        }
    }
    if (!session.ok()) {
        return {};
    }
    if (!runId || !latest) {
        return Error(HistoryError::Sqlite, "no run was added");
    }
    saved.run = HistoryRun{*runId, groupNumber, groupName, time, static_cast<int>(members.size())};
    saved.comparison = compared(std::move(previous), latest->members, members);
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
