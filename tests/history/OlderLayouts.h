#pragma once

#include "history/OtherConnection.h"

// Rewrites a store of today's layout in the layout of version 3, which kept the complete runs
// alone and no read's outcome.
inline void putBackVersion3Layout(OtherConnection& store) {
    for (const char* statement : {"DROP TABLE latest_reads", "PRAGMA user_version = 3"}) {
        ASSERT_TRUE(store.exec(statement));
    }
}

// Rewrites a store of today's layout, with every fact in it, in the layout the program kept up to
// version 2: each span with its group and all its values, numbers as text, and the tables and
// indexes as that version made them.
inline void putBackVersion2Layout(OtherConnection& store) {
    putBackVersion3Layout(store);
    for (const char* statement : {
             "CREATE TABLE old_spans ("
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
             "INSERT INTO old_spans (group_id, number, nick, card, joined, last_spoke, level,"
             " role, first_run, until_run)"
             " SELECT r.group_id, CAST(s.number AS TEXT), s.nick, s.card, tj.text, ts.text,"
             " tl.text, tr.text, s.first_run, s.until_run FROM spans s"
             " JOIN runs r ON r.id = s.first_run JOIN texts tj ON tj.id = s.joined"
             " JOIN texts ts ON ts.id = s.last_spoke JOIN texts tl ON tl.id = s.level"
             " JOIN texts tr ON tr.id = s.role ORDER BY s.first_run, s.seq",
             "DROP TABLE spans",
             "DROP TABLE texts",
             "ALTER TABLE old_spans RENAME TO spans",
             "CREATE INDEX spans_of_group ON spans(group_id, until_run)",
             "CREATE INDEX spans_of_number ON spans(number)",
             "CREATE TABLE old_names (name TEXT NOT NULL, number TEXT NOT NULL,"
             " PRIMARY KEY (name, number)) WITHOUT ROWID",
             "INSERT INTO old_names SELECT name, CAST(number AS TEXT) FROM names",
             "DROP TABLE names",
             "ALTER TABLE old_names RENAME TO names",
             "PRAGMA user_version = 2",
         }) {
        ASSERT_TRUE(store.exec(statement));
    }
}
