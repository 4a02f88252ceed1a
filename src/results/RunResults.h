#pragma once

#include <optional>
#include <string>
#include <vector>

#include "members/MemberTable.h"
#include "results/ResultStore.h"
#include "results/ResultWriter.h"

// What a run was asked for, taken once when it begins: the group, the variant and the file-name
// form. Texts are UTF-8.
struct RunRequest {
    ResultTarget target;
    ScanVariant variant = ScanVariant::Record;
};

// What became of a run's read and its files.
struct RunOutcome {
    // Member rows the page read gave (rows with a number cell).
    int rowsRead = 0;
    // The member count the page showed; absent when it showed none.
    std::optional<int> membersShown;
    // Fewer rows than the page showed: a renderer crash, an expired login, a page that stopped
    // loading, or a wait that ran out.
    bool cutShort = false;
    // A cut-short read left the group's earlier files as they were.
    bool earlierKept = false;
    WriteFailures failures;
};

// The rows of a read that are members: those with a number cell.
int memberRowsIn(const MemberRows& rows);

// The group's list and sheet files in the request's variant and form, UTF-8 paths in the order a
// run writes them: address, number, card, e-mail sheet, number sheet.
std::vector<std::string> groupFilePaths(const RunRequest& request);

// Whether any result file of the group exists already, in the request's form.
bool groupHasResults(const RunRequest& request);

// Writes the group's address, number and card files (and, in the staged variant, its sheets
// under their ".txt" names) from the rows read. A read that failed (no answer, or the page gone)
// or gave fewer rows than the page showed never replaces the group's earlier files; where the
// group has none, what was read is written so that the user has something. A read of no member
// writes nothing.
RunOutcome writeRunResults(const RunRequest& request, const MemberTable& table,
                           std::optional<int> membersShown, bool incomplete,
                           std::string_view mailSuffix);
