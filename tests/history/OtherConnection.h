/*
 * Gives a test direct SQL access to a database file through a uniquely named Qt SQLite connection.
 * Statements run through short-lived queries, and a failed open or statement is recorded as a
 * non-fatal test failure, so the test goes on.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FilePath.h"

// A connection of the test's own beside the store's, closed and removed when it goes.
class OtherConnection {
public:
    explicit OtherConnection(const std::filesystem::path& file)
        : name_("test-" + QString::number(++count_)) {
        db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
        db_.setDatabaseName(QString::fromStdString(utf8FromPath(file)));
        EXPECT_TRUE(db_.open()) << db_.lastError().text().toStdString();
    }
    ~OtherConnection() {
        db_.close();
        // Drops the last handle to the connection first, as removeDatabase expects no QSqlDatabase
        // object to still use the name.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    bool exec(const char* sql) {
        QSqlQuery query(db_);
        const bool done = query.exec(sql);
        EXPECT_TRUE(done) << sql << ": " << query.lastError().text().toStdString();
        return done;
    }
    // Each row's columns joined by "|".
    std::vector<std::string> rows(const char* sql) {
        QSqlQuery query(db_);
        EXPECT_TRUE(query.exec(sql)) << sql << ": " << query.lastError().text().toStdString();
        std::vector<std::string> rows;
        while (query.next()) {
            std::string row;
            for (int c = 0; c < query.record().count(); ++c) {
                // A null shows as "-" and an empty text as nothing, so the values 1, null, "" give
                // "1|-|".
                row += (c ? "|" : "") + (query.value(c).isNull()
                                             ? std::string("-")
                                             : query.value(c).toString().toStdString());
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    static inline int count_ = 0;
    QString name_;
    QSqlDatabase db_;
};
