// The SQLite store on its own, with a table of notes instead of the history's.
#include "history/HistoryStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/TempFolder.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kNoteStatements[] = {
    "CREATE TABLE notes (text TEXT NOT NULL)",
    "PRAGMA user_version = 1",
};
constexpr HistorySchema kNotes{1, kNoteStatements, {}};

std::tm noon() {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 12;
    return when;
}

void add(HistorySession& session, const char* note) {
    session.run("INSERT INTO notes (text) VALUES (?)", {QString::fromUtf8(note)});
}

// The notes in the store, or nothing when they could not be read.
std::optional<Strings> notesIn(const HistoryStore& store) {
    Strings notes;
    const Result<void> read = store.read([&](HistorySession& session) -> Result<void> {
        auto query = session.run("SELECT text FROM notes ORDER BY rowid", {});
        while (query && query->next()) {
            notes.push_back(query->value(0).toString().toStdString());
        }
        return {};
    });
    return read ? std::optional<Strings>(notes) : std::nullopt;
}

}  // namespace

TEST(HistoryStore, AWriteKeepsAllOfItsWorkOrNoneOfIt) {
    TempFolder folder;
    const HistoryStore store(folder.str(), "notes.sqlite", kNotes, 0);
    EXPECT_FALSE(store.exists());
    // The first write makes the store and its tables.
    const Result<StoreWritten> first =
        store.write(noon(), [](HistorySession& session) -> Result<void> {
            add(session, "first");
            return {};
        });
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->setAsideAs);
    EXPECT_TRUE(store.exists());
    EXPECT_EQ(notesIn(store), Strings{"first"});

    const struct {
        const char* what;
        HistoryStore::Work work;
        HistoryError kind;
        const char* detail;  // what SQLite's words hold
    } cases[] = {
        {"the work's own error",
         [](HistorySession& session) -> Result<void> {
             add(session, "lost");
             return Error(HistoryError::UnknownRuns);
         },
         HistoryError::UnknownRuns, ""},
        // The first failure is the one reported; what follows it does nothing.
        {"a statement SQLite refuses",
         [](HistorySession& session) -> Result<void> {
             add(session, "lost");
             session.run("INSERT INTO nowhere VALUES (1)", {});
             session.run("SELECT * FROM elsewhere", {});
             add(session, "after");
             return {};
         },
         HistoryError::Sqlite, "nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<StoreWritten> write = store.write(noon(), c.work);
        ASSERT_FALSE(write);
        EXPECT_EQ(historyErrorOf(write.error()), c.kind);
        EXPECT_NE(write.error().detail.find(c.detail), std::string::npos) << write.error().detail;
        EXPECT_EQ(notesIn(store), Strings{"first"});
    }
}

TEST(HistoryStore, AStoreWithoutTablesIsReadAsEmptyAndLeftAsItIs) {
    TempFolder folder;
    const HistoryStore store(folder.str(), "notes.sqlite", kNotes, 0);
    writeBytes(folder.path() / "notes.sqlite", "");
    bool worked = false;
    const Result<void> read = store.read([&](HistorySession&) -> Result<void> {
        worked = true;
        return {};
    });
    EXPECT_TRUE(read);
    EXPECT_FALSE(worked);
    EXPECT_EQ(readBytes(folder.path() / "notes.sqlite"), "");
}
