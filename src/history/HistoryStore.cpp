#include "history/HistoryStore.h"

#include <QSqlDriver>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/CalendarText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/ResultStore.h"

namespace fs = std::filesystem;

namespace {

// SQLite's primary result codes, which the driver reports as the native error code.
Error errorOf(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xFF;
    HistoryError kind = HistoryError::Sqlite;
    if (isNumber) {
        switch (code) {
            case 5:  // SQLITE_BUSY
            case 6:  // SQLITE_LOCKED
                kind = HistoryError::Locked;
                break;
            case 13:  // SQLITE_FULL
                kind = HistoryError::Full;
                break;
            case 11:  // SQLITE_CORRUPT
            case 26:  // SQLITE_NOTADB
                kind = HistoryError::Damaged;
                break;
            case 3:   // SQLITE_PERM
            case 8:   // SQLITE_READONLY
            case 23:  // SQLITE_AUTH
                kind = HistoryError::Unwritable;
                break;
            case 14:  // SQLITE_CANTOPEN
                kind = HistoryError::Unopenable;
                break;
            case 10:  // SQLITE_IOERR
                kind = HistoryError::ReadWrite;
                break;
            default:
                break;
        }
    }
    return Error(kind, error.text().toStdString());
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

std::string damagedName(const std::string& fileName, const std::tm& when) {
    return fileName + ".损坏-" + calendarText(when, "%Y%m%d-%H%M");
}

QString qstr(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

HistorySession::HistorySession(const std::string& path, int busyTimeoutMs, int schemaVersion)
    : name_(QStringLiteral("orvanta-history-%1").arg(++serial_)), schemaVersion_(schemaVersion) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        failure_ = Error(HistoryError::NoDriver);
        return;
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(qstr(path));
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db_.open()) {
        failure_ = errorOf(db_.lastError());
        return;
    }
    const auto version = value("PRAGMA user_version", {});
    if (version) {
        version_ = version->toInt();
        if (version_ > schemaVersion_) {
            failure_ = Error(HistoryError::Newer);
        }
    }
}

HistorySession::~HistorySession() {
    if (db_.isValid()) {
        db_.close();
    }
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase::removeDatabase(name_);
    }
}

bool HistorySession::made() const {
    return version_ >= schemaVersion_;
}

bool HistorySession::older() const {
    return version_ > 0 && version_ < schemaVersion_;
}

void HistorySession::bringUpToDate(const HistorySchema& schema) {
    // Another program may have changed the store between opening it and the transaction.
    const auto version = value("PRAGMA user_version", {});
    if (!version) {
        return;
    }
    version_ = version->toInt();
    if (version_ > schemaVersion_) {
        failure_ = Error(HistoryError::Newer);
        return;
    }
    if (version_ == 0) {
        for (const char* statement : schema.statements) {
            execute(statement);
        }
    } else if (version_ < schemaVersion_) {
        if (std::none_of(schema.upgrades.begin(), schema.upgrades.end(),
                         [this](const HistoryUpgrade& step) { return step.from == version_; })) {
            failure_ =
                Error(HistoryError::Sqlite, "no upgrade from version " + std::to_string(version_));
            return;
        }
        for (const HistoryUpgrade& step : schema.upgrades) {
            if (step.from >= version_ && ok()) {
                step.apply(*this);
            }
        }
        // The version is a number of the program's own; PRAGMA takes no bound values.
        execute(
            QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion_).toUtf8().constData());
    }
    if (ok()) {
        version_ = schemaVersion_;
    }
}

std::optional<QSqlQuery> HistorySession::prepare(const char* sql) {
    if (failure_) {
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

bool HistorySession::run(QSqlQuery& query, std::initializer_list<QVariant> values) {
    if (failure_) {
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

std::optional<QSqlQuery> HistorySession::run(const char* sql,
                                             std::initializer_list<QVariant> values) {
    std::optional<QSqlQuery> query = prepare(sql);
    if (!query || !run(*query, values)) {
        return std::nullopt;
    }
    return query;
}

std::optional<QVariant> HistorySession::value(const char* sql,
                                              std::initializer_list<QVariant> values) {
    std::optional<QSqlQuery> query = run(sql, values);
    if (!query || !query->next()) {
        return std::nullopt;
    }
    return query->value(0);
}

bool HistorySession::execute(const char* sql) {
    if (failure_) {
        return false;
    }
    QSqlQuery query(db_);
    if (!query.exec(QString::fromUtf8(sql))) {
        fail(query.lastError());
        return false;
    }
    return true;
}

void HistorySession::fail(const QSqlError& error) {
    if (!failure_) {
        failure_ = errorOf(error);
    }
}

void HistorySession::rollBack() {
    QSqlQuery query(db_);
    query.exec(QStringLiteral("ROLLBACK"));
}

HistoryStore::HistoryStore(std::string folder, std::string fileName, HistorySchema schema,
                           int busyTimeoutMs)
    : folder_(std::move(folder)),
      fileName_(std::move(fileName)),
      schema_(schema),
      busyTimeoutMs_(busyTimeoutMs) {}

std::string HistoryStore::path() const {
    return joinUnder(folder_, fileName_);
}

bool HistoryStore::exists() const {
    std::error_code ec;
    return fs::exists(pathFromUtf8(path()), ec);
}

// The error as the caller gets it, once the connection is closed.
Error HistoryStore::settled(Error error) const {
    if (historyErrorOf(error) == HistoryError::ReadWrite && roomRunsOut(pathFromUtf8(folder_))) {
        error.code = HistoryError::Full;
    }
    return error;
}

Result<void> HistoryStore::read(const Work& work) const {
    std::optional<Error> failure;
    Result<void> done;
    {
        HistorySession session(path(), busyTimeoutMs_, schema_.version);
        if (session.ok() && session.older()) {
            upgrade(session);
        }
        if (session.ok() && session.made()) {
            done = work(session);
        }
        failure = session.failure_;
    }
    if (failure) {
        return settled(*failure);
    }
    return done;
}

Result<void> HistoryStore::writeOnce(const Work& work) const {
    std::optional<Error> failure;
    {
        HistorySession session(path(), busyTimeoutMs_, schema_.version);
        // WAL lets the history window read while a run writes; the mode stays with the file.
        // NORMAL syncs at checkpoints only, which in WAL mode can lose the last write on a
        // power cut but never damages the store.
        session.execute("PRAGMA journal_mode = WAL");
        session.execute("PRAGMA synchronous = NORMAL");
        if (!session.execute("BEGIN IMMEDIATE")) {
            failure = session.failure_;
        } else {
            session.bringUpToDate(schema_);
            Result<void> done = session.ok() ? work(session) : Result<void>();
            if (!done && session.ok()) {
                // The work's own error, which is not the connection's and needs no settling.
                session.rollBack();
                return done;
            }
            if (!session.ok() || !session.execute("COMMIT")) {
                failure = session.failure_;
                session.rollBack();
            }
        }
    }
    if (failure) {
        return settled(*failure);
    }
    return {};
}

// Upgrades an older store for a read, in a transaction of its own; a store that cannot be
// upgraded, being locked or read-only, cannot be read either.
void HistoryStore::upgrade(HistorySession& session) const {
    if (!session.execute("BEGIN IMMEDIATE")) {
        return;
    }
    session.bringUpToDate(schema_);
    if (!session.ok() || !session.execute("COMMIT")) {
        session.rollBack();
    }
}

Result<StoreWritten> HistoryStore::write(const std::tm& when, const Work& work) const {
    const Result<void> written = writeOnce(work);
    if (written) {
        return StoreWritten{};
    }
    if (historyErrorOf(written.error()) != HistoryError::Damaged) {
        return written.error();
    }
    const Result<std::string> setAsideAs = setAside(when);
    if (!setAsideAs) {
        return Error(HistoryError::NotSetAside, path(), setAsideAs.error());
    }
    if (const Result<void> again = writeOnce(work); !again) {
        return Error(HistoryError::NotRestarted, *setAsideAs, again.error());
    }
    return StoreWritten{*setAsideAs};
}

// Gives the damaged store, with its write-ahead log, a name of its own beside it; the index of
// the log holds no data and goes. The name it was given, or the error of the last rename tried.
Result<std::string> HistoryStore::setAside(const std::tm& when) const {
    const fs::path store = pathFromUtf8(path());
    const std::string base = damagedName(fileName_, when);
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
