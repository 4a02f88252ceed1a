#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <atomic>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "history/HistoryError.h"
#include "platform/Result.h"

class HistorySession;

// What brings a store of an older layout, `from`, to the next one: it runs within the
// transaction that upgrades the store, and fails the session to keep the store as it was.
struct HistoryUpgrade {
    int from = 0;
    void (*apply)(HistorySession&) = nullptr;
};

// The tables a store holds, as the code that keeps data in them made them.
struct HistorySchema {
    // The PRAGMA user_version of a store that holds the tables. A store with a higher one is a
    // newer program's, and is neither read nor written.
    int version = 0;
    // The statements that make the tables in an empty store; the last one sets the version.
    std::span<const char* const> statements;
    // One step for each older version a store may have, oldest first. A store of an older
    // version goes through the steps from its own on, in one transaction, the first time it is
    // opened, for a read as for a write.
    std::span<const HistoryUpgrade> upgrades;
};

// One connection to the store for the length of one read or write of a HistoryStore, under a
// name no other connection has. Statements are made from it and must be gone before it is.
// The first failure stops it: every later statement does nothing and fails, and the store
// reports that first failure once the connection is closed.
class HistorySession {
public:
    ~HistorySession();
    HistorySession(const HistorySession&) = delete;
    HistorySession& operator=(const HistorySession&) = delete;

    bool ok() const { return !failure_; }

    // A statement made once and run many times with other values.
    std::optional<QSqlQuery> prepare(const char* sql);
    bool run(QSqlQuery& query, std::initializer_list<QVariant> values);
    // Prepares and runs a statement; the query is ready to be read.
    std::optional<QSqlQuery> run(const char* sql, std::initializer_list<QVariant> values);
    // The first column of the first row, or nothing when there is no row.
    std::optional<QVariant> value(const char* sql, std::initializer_list<QVariant> values);
    // Runs a statement that takes no values and keeps no rows, such as a PRAGMA or BEGIN;
    // these cannot be prepared with values.
    bool execute(const char* sql);
    // Stops the session with `error`, unless it has stopped already.
    void fail(const QSqlError& error);

private:
    friend class HistoryStore;
    HistorySession(const std::string& path, int busyTimeoutMs, int schemaVersion);

    // Whether the store holds the tables yet.
    bool made() const;
    // Whether the store holds an older program's tables.
    bool older() const;
    // Within a transaction: makes the tables of an empty store, or upgrades an older one.
    void bringUpToDate(const HistorySchema& schema);
    // Ends the transaction without keeping any of it, also in a stopped session.
    void rollBack();

    static inline std::atomic<unsigned> serial_{0};
    QString name_;
    QSqlDatabase db_;
    std::optional<Error> failure_;
    int version_ = 0;
    int schemaVersion_ = 0;
};

// A write that was made: into the store, or, where the store was damaged, into a new one, with the
// name the damaged store was given beside it.
struct StoreWritten {
    std::optional<std::string> setAsideAs;
};

// A SQLite file in a folder, through Qt's SQLite driver. Each read and write opens and closes a
// connection of its own, so that the file is never left open between them; the errors are
// HistoryError codes. Touches no file but the store's own.
class HistoryStore {
public:
    using Work = std::function<Result<void>(HistorySession&)>;

    // `busyTimeoutMs`: how long a write waits for another program that holds the store's lock.
    HistoryStore(std::string folder, std::string fileName, HistorySchema schema, int busyTimeoutMs);

    // The store's path, UTF-8.
    std::string path() const;
    // Whether the store's file is there. Reading a store that is not there would make one.
    bool exists() const;

    // Runs `work` on a connection to the store; on a store without the tables, which holds
    // nothing yet, `work` is not run. The store's error when the connection or a statement
    // failed, else what `work` returned.
    Result<void> read(const Work& work) const;

    // Runs `work` in one transaction, on a store that it gives the tables first when it has
    // none. Nothing is written when `work` or a statement fails. WAL lets readers go on while
    // the transaction writes. A damaged store is renamed to "<file name>.损坏-YYYYMMDD-HHMM"
    // (never deleted), with a number after it when that name is taken, and `work` runs again on
    // a new store; `when` is the local time the name gives. A damaged store that could not be
    // renamed is HistoryError::NotSetAside, with the store's path and the rename's error as its
    // cause; one renamed where no new store could be made is HistoryError::NotRestarted, with the
    // name it was given and the new store's error as its cause.
    Result<StoreWritten> write(const std::tm& when, const Work& work) const;

private:
    Result<void> writeOnce(const Work& work) const;
    void upgrade(HistorySession& session) const;
    Error settled(Error error) const;
    Result<std::string> setAside(const std::tm& when) const;

    std::string folder_;
    std::string fileName_;
    HistorySchema schema_;
    int busyTimeoutMs_;
};
