#include "extract/MemberHistory.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "extract/ResultStore.h"
#include "extract/WriteProblem.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;

// The store's layout. A span holds one member's values from the run that first saw them
// (first_run) up to the run that no longer did (until_run, not included; NULL while the group's
// latest run still does). Run ids only grow, so "seen in run R" is first_run <= R < until_run.
constexpr const char* kSchema[] = {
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
    // kSchemaVersion.
    "PRAGMA user_version = 1",
};

constexpr const char* kSpanColumns = "number, nick, card, joined, last_spoke, level, role";

enum class Failure {
    None,
    Busy,
    Full,
    Damaged,
    ReadOnly,
    CannotOpen,
    InputOutput,
    Newer,
    NoDriver,
    Other
};

struct StoreError {
    Failure kind = Failure::None;
    std::string detail;
    explicit operator bool() const { return kind != Failure::None; }
};

// SQLite's primary result codes, which the driver reports as the native error code.
StoreError errorOf(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xFF;
    StoreError store{Failure::Other, error.text().toStdString()};
    if (!isNumber) {
        return store;
    }
    switch (code) {
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            store.kind = Failure::Busy;
            break;
        case 13:  // SQLITE_FULL
            store.kind = Failure::Full;
            break;
        case 11:  // SQLITE_CORRUPT
        case 26:  // SQLITE_NOTADB
            store.kind = Failure::Damaged;
            break;
        case 3:   // SQLITE_PERM
        case 8:   // SQLITE_READONLY
        case 23:  // SQLITE_AUTH
            store.kind = Failure::ReadOnly;
            break;
        case 14:  // SQLITE_CANTOPEN
            store.kind = Failure::CannotOpen;
            break;
        case 10:  // SQLITE_IOERR
            store.kind = Failure::InputOutput;
            break;
        default:
            break;
    }
    return store;
}

// Below this much free room, an input or output error of the store is put down to a full disk:
// SQLite reports a full disk as such only while writing its log, not while making the log's
// index (up to 32 KiB) that even a read needs.
constexpr std::uintmax_t kLowRoom = std::uintmax_t{1024} * 1024;

bool roomRunsOut(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    return !ec && space.available < kLowRoom;
}

std::string reasonText(const StoreError& error, const fs::path& folder) {
    switch (error.kind) {
        case Failure::None:
            return {};
        case Failure::Busy:
            return "成员历史文件正被另一个程序使用";
        case Failure::Full:
            return "磁盘已满";
        case Failure::Damaged:
            return "成员历史文件已损坏";
        case Failure::ReadOnly:
            return "成员历史文件不能写入";
        case Failure::CannotOpen:
            return "成员历史文件打不开";
        case Failure::InputOutput:
            return roomRunsOut(folder) ? "磁盘已满"
                                       : "读写成员历史文件时出错（" + error.detail + "）";
        case Failure::Newer:
            return "成员历史文件是更新版本的程序写的";
        case Failure::NoDriver:
            return "找不到Qt的SQLite驱动（libqt6sql6-sqlite）";
        case Failure::Other:
            break;
    }
    return "SQLite出错（" + error.detail + "）";
}

std::string notSaved(const std::string& reason) {
    return "成员历史没有保存：" + reason;
}

std::string timeText(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

std::string damagedName(const std::tm& when) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    return std::string(kHistoryFileName) + ".损坏-" + stamp;
}

QString qstr(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text(const QVariant& value) {
    return value.toString().toStdString();
}

// One connection to the store, under a name no other connection has, for the length of one
// call. Statements are made from it and must be gone before it is.
class Session {
public:
    Session(const std::string& path, int busyTimeoutMs)
        : name_(QStringLiteral("orvanta-history-%1").arg(++serial_)) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
            error_ = {Failure::NoDriver, {}};
            return;
        }
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(qstr(path));
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db_.open()) {
            error_ = errorOf(db_.lastError());
            return;
        }
        const auto version = value("PRAGMA user_version", {});
        if (version) {
            version_ = version->toInt();
            if (version_ > kSchemaVersion) {
                error_ = {Failure::Newer, {}};
            }
        }
    }
    ~Session() {
        if (db_.isValid()) {
            db_.close();
        }
        db_ = QSqlDatabase();
        if (QSqlDatabase::contains(name_)) {
            QSqlDatabase::removeDatabase(name_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return !error_; }
    const StoreError& error() const { return error_; }
    // Whether the store holds the tables yet.
    bool made() const { return version_ >= kSchemaVersion; }

    // A statement made once and run many times with other values.
    std::optional<QSqlQuery> prepare(const char* sql) {
        if (error_) {
            return std::nullopt;
        }
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!query.prepare(QString::fromUtf8(sql))) {
            fail(query.lastError());
            return std::nullopt;
        }
        return query;
    }
    bool run(QSqlQuery& query, std::initializer_list<QVariant> values) {
        if (error_) {
            return false;
        }
        int i = 0;
        for (const QVariant& v : values) {
            query.bindValue(i++, v);
        }
        if (!query.exec()) {
            fail(query.lastError());
            return false;
        }
        return true;
    }
    // Prepares and runs a statement; the query is ready to be read.
    std::optional<QSqlQuery> run(const char* sql, std::initializer_list<QVariant> values) {
        std::optional<QSqlQuery> query = prepare(sql);
        if (!query || !run(*query, values)) {
            return std::nullopt;
        }
        return query;
    }
    // The first column of the first row, or nothing when there is no row.
    std::optional<QVariant> value(const char* sql, std::initializer_list<QVariant> values) {
        std::optional<QSqlQuery> query = run(sql, values);
        if (!query || !query->next()) {
            return std::nullopt;
        }
        return query->value(0);
    }
    // Runs a statement that takes no values and keeps no rows, such as a PRAGMA or BEGIN;
    // these cannot be prepared with values.
    bool execute(const char* sql) {
        if (error_) {
            return false;
        }
        QSqlQuery query(db_);
        if (!query.exec(QString::fromUtf8(sql))) {
            fail(query.lastError());
            return false;
        }
        return true;
    }
    void rollBack() {
        QSqlQuery query(db_);
        query.exec(QStringLiteral("ROLLBACK"));
    }
    void fail(const QSqlError& error) {
        if (!error_) {
            error_ = errorOf(error);
        }
    }

private:
    static inline std::atomic<unsigned> serial_{0};
    QString name_;
    QSqlDatabase db_;
    StoreError error_;
    int version_ = 0;
};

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
std::optional<qint64> groupId(Session& session, const std::string& groupNumber) {
    const auto id = session.value("SELECT id FROM groups WHERE number = ?", {qstr(groupNumber)});
    return id ? std::optional<qint64>(id->toLongLong()) : std::nullopt;
}

std::optional<HistoryRun> latestRun(Session& session, qint64 group,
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

std::optional<LatestMembers> latestMembers(Session& session, qint64 group) {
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
std::optional<MemberSnapshot> spansWhere(Session& session, const char* condition,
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

std::optional<MemberSnapshot> membersAt(Session& session, qint64 group, qint64 run) {
    return spansWhere(session,
                      "group_id = ? AND first_run <= ? AND (until_run IS NULL OR until_run > ?)",
                      {group, run, run});
}

// The members seen in run `seen` of the group with values other than in run `other`, or not
// seen there: a span that covers both runs holds no change between them, so the changes from
// one run to the other are the changes between these few.
std::optional<MemberSnapshot> differingIn(Session& session, qint64 group, qint64 seen,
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
    comparison.reportLine = changeReportLine(base->time, comparison.counts);
    comparison.base = std::move(base);
    return comparison;
}

struct Attempt {
    HistorySave save;
    StoreError error;
};

Attempt saveInto(const std::string& path, int busyTimeoutMs, const std::string& groupNumber,
                 const std::string& groupName, const std::string& time,
                 const MemberSnapshot& members) {
    Attempt attempt;
    Session session(path, busyTimeoutMs);
    // WAL lets the history window read while a run writes; the mode stays with the file.
    // NORMAL syncs at checkpoints only, which in WAL mode can lose the last run on a power cut
    // but never damages the store.
    session.execute("PRAGMA journal_mode = WAL");
    session.execute("PRAGMA synchronous = NORMAL");
    if (!session.execute("BEGIN IMMEDIATE")) {
        attempt.error = session.error();
        return attempt;
    }
    if (!session.made()) {
        for (const char* statement : kSchema) {
            session.execute(statement);
        }
    }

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
    if (session.ok() && (!runId || !latest)) {
        session.fail(
            QSqlError(QString(), QStringLiteral("no run was added"), QSqlError::TransactionError));
    }
    if (!session.ok() || !session.execute("COMMIT")) {
        attempt.error = session.error();
        session.rollBack();
        return attempt;
    }
    attempt.save.saved = true;
    attempt.save.run =
        HistoryRun{*runId, groupNumber, groupName, time, static_cast<int>(members.size())};
    attempt.save.comparison = compared(std::move(previous), latest->members, members);
    return attempt;
}

// Gives the damaged store, with its write-ahead log, a name of its own beside it; the index of
// the log holds no data and goes. The name it was given, or the error of the last rename tried.
Result<std::string> setAside(const fs::path& store, const std::tm& when) {
    const std::string base = damagedName(when);
    for (int attempt = 1;; ++attempt) {
        std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        const fs::path target = store.parent_path() / pathFromUtf8(name);
        const Result<void> renamed = renameWithoutReplacing(store, target);
        if (renamed) {
            fs::path wal = store;
            wal += "-wal";
            fs::path walTarget = target;
            walTarget += "-wal";
            std::error_code ignored;
            if (fs::exists(wal, ignored)) {
                static_cast<void>(renameWithoutReplacing(wal, walTarget));
            }
            fs::path shm = store;
            shm += "-shm";
            fs::remove(shm, ignored);
            return name;
        }
        if (attempt == 100 || renamed.error().code != std::errc::file_exists) {
            return renamed.error();
        }
    }
}

}  // namespace

MemberHistory::MemberHistory(std::string folder, HistoryOptions options)
    : folder_(std::move(folder)), options_(options) {}

std::string MemberHistory::path() const {
    return joinUnder(folder_, kHistoryFileName);
}

HistoryComparison MemberHistory::compareWithLatestRun(const std::string& groupNumber,
                                                      const MemberSnapshot& members) const {
    HistoryComparison comparison;
    std::error_code ec;
    if (!fs::exists(pathFromUtf8(path()), ec)) {
        return comparison;
    }
    Session session(path(), options_.busyTimeoutMs);
    if (session.ok() && session.made()) {
        if (const std::optional<qint64> group = groupId(session, groupNumber)) {
            std::optional<HistoryRun> previous = latestRun(session, *group, groupNumber);
            const std::optional<LatestMembers> latest = latestMembers(session, *group);
            if (session.ok() && latest) {
                comparison = compared(std::move(previous), latest->members, uniqueMembers(members));
            }
        }
    }
    if (!session.ok()) {
        comparison = {};
        comparison.problem =
            "成员历史读不出来：" + reasonText(session.error(), pathFromUtf8(folder_));
    }
    return comparison;
}

HistorySave MemberHistory::saveRun(const std::string& groupNumber, const std::string& groupName,
                                   const std::tm& when, const MemberSnapshot& members) {
    const MemberSnapshot unique = uniqueMembers(members);
    const std::string time = timeText(when);
    Attempt attempt =
        saveInto(path(), options_.busyTimeoutMs, groupNumber, groupName, time, unique);
    if (attempt.error.kind != Failure::Damaged) {
        if (attempt.error) {
            attempt.save.problem = notSaved(reasonText(attempt.error, pathFromUtf8(folder_)));
        }
        return attempt.save;
    }
    const fs::path store = pathFromUtf8(path());
    const Result<std::string> setAsideName = setAside(store, when);
    if (!setAsideName) {
        HistorySave save;
        save.problem = notSaved("成员历史文件已损坏，也无法改名（" +
                                writeProblemText(setAsideName.error(), store.parent_path()) + "）");
        return save;
    }
    attempt = saveInto(path(), options_.busyTimeoutMs, groupNumber, groupName, time, unique);
    const std::string setAsideNote = "成员历史文件已损坏，已改名为“" + *setAsideName + "”留存";
    if (attempt.error) {
        attempt.save.problem = notSaved(setAsideNote + "；新的成员历史也没能建立：" +
                                        reasonText(attempt.error, pathFromUtf8(folder_)));
    } else {
        attempt.save.problem = setAsideNote + "，成员历史从这次提取重新开始。";
    }
    return attempt.save;
}

HistoryListing MemberHistory::groups() const {
    HistoryListing listing;
    std::error_code ec;
    if (!fs::exists(pathFromUtf8(path()), ec)) {
        return listing;
    }
    Session session(path(), options_.busyTimeoutMs);
    if (session.ok() && session.made()) {
        auto query = session.run(
            "SELECT g.number, r.id, r.ran_at, r.group_name, r.members_read"
            " FROM runs r JOIN groups g ON g.id = r.group_id ORDER BY g.id, r.id",
            {});
        while (query && query->next()) {
            const std::string number = text(query->value(0));
            if (listing.groups.empty() || listing.groups.back().number != number) {
                listing.groups.push_back({number, {}, {}});
            }
            HistoryGroup& group = listing.groups.back();
            group.runs.push_back(runFrom(*query, 1, number));
            group.name = group.runs.back().groupName;
        }
        if (query && query->lastError().isValid()) {
            session.fail(query->lastError());
        }
    }
    if (!session.ok()) {
        listing = {};
        listing.problem = "成员历史读不出来：" + reasonText(session.error(), pathFromUtf8(folder_));
        return listing;
    }
    std::stable_sort(listing.groups.begin(), listing.groups.end(),
                     [](const HistoryGroup& a, const HistoryGroup& b) {
                         return std::tie(a.name, a.number) < std::tie(b.name, b.number);
                     });
    return listing;
}

namespace {

struct StoredRun {
    HistoryRun run;
    qint64 group = 0;
};

std::optional<StoredRun> storedRun(Session& session, std::int64_t runId) {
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

std::optional<MemberSnapshot> MemberHistory::membersOf(std::int64_t runId) const {
    std::error_code ec;
    if (!fs::exists(pathFromUtf8(path()), ec)) {
        return std::nullopt;
    }
    Session session(path(), options_.busyTimeoutMs);
    if (!session.ok() || !session.made()) {
        return std::nullopt;
    }
    const std::optional<StoredRun> run = storedRun(session, runId);
    return run ? membersAt(session, run->group, run->run.id) : std::nullopt;
}

HistoryComparison MemberHistory::changesBetween(std::int64_t fromRunId,
                                                std::int64_t toRunId) const {
    HistoryComparison comparison;
    std::error_code ec;
    if (!fs::exists(pathFromUtf8(path()), ec)) {
        comparison.problem = "还没有成员历史";
        return comparison;
    }
    Session session(path(), options_.busyTimeoutMs);
    if (session.ok() && session.made()) {
        const std::optional<StoredRun> from = storedRun(session, fromRunId);
        const std::optional<StoredRun> to = storedRun(session, toRunId);
        if (session.ok() && (!from || !to || from->group != to->group)) {
            comparison.problem = "成员历史里没有这两次提取";
            return comparison;
        }
        if (session.ok()) {
            const std::optional<MemberSnapshot> before =
                differingIn(session, from->group, fromRunId, toRunId);
            const std::optional<MemberSnapshot> after =
                differingIn(session, to->group, toRunId, fromRunId);
            if (before && after) {
                comparison = compared(from->run, *before, *after);
            }
        }
    }
    if (!session.ok()) {
        comparison = {};
        comparison.problem =
            "成员历史读不出来：" + reasonText(session.error(), pathFromUtf8(folder_));
    }
    return comparison;
}
