#pragma once

#include <optional>
#include <system_error>
#include <type_traits>

#include "platform/Result.h"

// What kept the membership history from being read or written, as an error code of a category of
// its own, so that it travels in an Error the way the system's errors do. Where SQLite said more
// than the kind, the Error's detail holds its words.
enum class HistoryError {
    Locked = 1,   // another program holds the store's lock (SQLite's BUSY or LOCKED)
    Full,         // the disk has no room left
    Damaged,      // not a SQLite file, or one whose pages are broken
    Unwritable,   // the store may not be written (SQLite's PERM, READONLY or AUTH)
    Unopenable,   // SQLite could not open the file (CANTOPEN)
    ReadWrite,    // reading or writing the file failed while the disk has room (IOERR)
    Newer,        // the store has the layout of a newer program
    NoDriver,     // Qt has no SQLite driver
    Sqlite,       // any other SQLite error
    NoHistory,    // there is no store yet
    UnknownRuns,  // runs the store does not hold, or runs of two groups
    NoSuchRun,    // a run the store does not hold
    // A damaged store that could not be renamed out of the way, and so was not written: the
    // detail is its path, UTF-8, and the cause the rename's error.
    NotSetAside,
    // A damaged store renamed to the detail's name, beside which no new store could be made: the
    // cause says why.
    NotRestarted,
};

const std::error_category& historyCategory();

std::error_code make_error_code(HistoryError error);

template <>
struct std::is_error_code_enum<HistoryError> : std::true_type {};

// The kind of a history error; nothing for an error of another kind, such as the system's.
std::optional<HistoryError> historyErrorOf(const Error& error);
