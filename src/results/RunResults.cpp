#include "results/RunResults.h"

#include <algorithm>
#include <filesystem>

#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/MemberLists.h"

int memberRowsIn(const MemberRows& rows) {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const MemberCells& row) { return row.number; }));
}

std::vector<std::string> groupFilePaths(const RunRequest& request) {
    const ResultTarget& t = request.target;
    const auto path = [&](FileRole role) {
        return resultPath(t.appFolder, role, t.form, t.groupName, t.groupNumber);
    };
    if (request.variant == ScanVariant::Staged) {
        return {path(FileRole::Address), path(FileRole::Number), path(FileRole::StagedCard),
                path(FileRole::StagedEmailSheet), path(FileRole::StagedNumberSheet)};
    }
    // The record variant's sheets take the card file's name, ending in ".xls".
    std::string sheet = resultFileName(FileRole::RecordCard, t.form, t.groupName, t.groupNumber);
    sheet.replace(sheet.size() - 4, 4, ".xls");
    return {path(FileRole::Address), path(FileRole::Number), path(FileRole::RecordCard),
            joinUnder(joinUnder(t.appFolder, kEmailSheetFolder), sheet),
            joinUnder(joinUnder(t.appFolder, kNumberSheetFolder), sheet)};
}

bool groupHasResults(const RunRequest& request) {
    const ResultTarget& t = request.target;
    const FileRole roles[] = {FileRole::Address, FileRole::Number, FileRole::RecordCard,
                              FileRole::StagedCard, FileRole::DetailsWorkbook};
    for (const FileRole role : roles) {
        std::error_code error;
        if (std::filesystem::exists(
                pathFromUtf8(resultPath(t.appFolder, role, t.form, t.groupName, t.groupNumber)),
                error)) {
            return true;
        }
    }
    return false;
}

RunOutcome writeRunResults(const RunRequest& request, const MemberTable& table,
                           std::optional<int> membersShown, bool incomplete,
                           std::string_view mailSuffix) {
    RunOutcome outcome;
    outcome.rowsRead = memberRowsIn(table.rows);
    outcome.membersShown = membersShown;
    // A group has at least its owner: a read without a member row found the list not loaded,
    // whatever count the page showed, if any.
    outcome.cutShort =
        incomplete || outcome.rowsRead == 0 || (membersShown && outcome.rowsRead < *membersShown);
    if (outcome.cutShort && groupHasResults(request)) {
        outcome.earlierKept = true;
        return outcome;
    }
    // Empty lists would only look like a group without members.
    if (outcome.rowsRead == 0) {
        return outcome;
    }
    const ScanLists lists = buildScanLists(table.rows, request.variant, mailSuffix);
    outcome.failures = request.variant == ScanVariant::Staged
                           ? writeStagedResults(request.target, lists, mailSuffix)
                           : writeRecordResults(request.target, lists);
    return outcome;
}
