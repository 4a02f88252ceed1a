#include "run/RunFiles.h"
#include "history/HistorySheets.h"

#include "page/MemberColumns.h"
#include "page/PageText.h"
#include "page/ServiceMembers.h"
#include "page/TableSnapshot.h"
#include "platform/FilePath.h"
#include "results/MemberDetails.h"
#include "results/ServiceColumns.h"
#include "run/RunRules.h"

namespace {

// How many members the page showed, and whether the read is short of them, whatever its numbers
// say: the service's answers, where the run went by them, else the page's own texts.
void judgeTheRead(const MemberTable& table, const MemberSnapshot& members, const LoadFacts& load,
                  WrittenRun& written, std::optional<int>& membersShown, bool& incomplete) {
    if (load.answers) {
        // The group's own answers say how many members it has and how many the page loaded; no
        // text of the page, which may still show another group's count, is taken for it.
        membersShown = load.answers->count;
        const int rowsRead = memberRowsIn(table.rows);
        if (load.refusal) {
            written.shortReason = refusalMessage(*load.refusal);
            incomplete = true;
        } else if (load.readFailed) {
            return;
        } else if (load.members) {
            // Where the answers told who came, the table must hold exactly those members.
            if (const MembersAgreement agreement = compareWithAnswers(members, *load.members);
                !agreement.agree()) {
                written.shortReason =
                    membersDisagreeMessage(agreement.onlyInTable, agreement.onlyInAnswers);
                incomplete = true;
            }
        } else if (rowsRead != load.answers->loaded) {
            written.shortReason = answersDisagreeMessage(rowsRead, load.answers->loaded);
            incomplete = true;
        }
        return;
    }
    // The count the page showed with the rows read; the wait's latest, or the group's field,
    // where the read has none.
    membersShown = table.memberCountText ? memberCountShown(*table.memberCountText) : std::nullopt;
    if (!membersShown) {
        membersShown = load.countSeen;
    }
    if (!membersShown) {
        membersShown = load.pickedCount;
    }
}

// The sheets of the card folder: the card file just written gets its sheets from the rows read,
// and every other card file its sheets where they are missing or out of date. In the staged
// variant the sheets were written with the lists and only take their ".xls" names.
WriteFailures writeSheets(const RunRequest& run, bool written, const MemberRows& rows,
                          std::string_view mailSuffix) {
    const std::string& app = run.target.appFolder;
    if (run.variant == ScanVariant::Staged) {
        renameSheetFolders(app);
        return {};
    }
    // Kept files stay as they are: the sheets then come from the card file on disk.
    const std::string currentCard =
        written ? resultFileName(FileRole::RecordCard, run.target.form, run.target.groupName,
                                 run.target.groupNumber)
                : std::string();
    return convertCardFolder(app, currentCard, written ? rows : MemberRows{}, mailSuffix,
                             [] { return true; })
        .failures;
}

std::vector<std::string> filesWritten(const RunRequest& run, const WriteFailures& failures) {
    std::vector<std::string> files;
    for (std::string& path : groupFilePaths(run)) {
        const bool failed = std::any_of(failures.begin(), failures.end(),
                                        [&](const WriteFailure& f) { return f.path == path; });
        if (!failed) {
            files.push_back(std::move(path));
        }
    }
    return files;
}

}  // namespace

WrittenRun writeRunFiles(const RunRequest& run, std::optional<MemberTable> read,
                         const LoadFacts& load, RunRecords& records, const std::tm& now,
                         std::string_view mailSuffix) {
    WrittenRun written;
    MemberTable table = read ? std::move(*read) : MemberTable{};
    read.reset();
    placeByColumns(table);

    MemberSnapshot members = memberSnapshot(table);
    std::optional<int> membersShown;
    bool incomplete = load.readFailed;
    judgeTheRead(table, members, load, written, membersShown, incomplete);

    written.outcome = writeRunResults(run, table, membersShown, incomplete, mailSuffix);
    const RunOutcome& outcome = written.outcome;
    const bool filesNew = !outcome.earlierKept && outcome.rowsRead > 0;
    if (outcome.rowsRead > 0) {
        if (load.members) {
            takeRoles(members, *load.members);
        }
        written.members = std::move(members);
    }
    std::optional<MembershipSheets> sheets;
    // Only a run whose files are all on disk is a run the history may name.
    if (filesNew && !outcome.cutShort && outcome.failures.empty()) {
        RunRecords::Kept kept = records.keepInHistory(run.target, now, written.members);
        written.historyLines = std::move(kept.reportLines);
        written.keptInHistory = kept.saved;
        sheets = MembershipSheets{std::move(kept.changes), written.members,
                                  DetailDate{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday},
                                  load.members};
    }
    if (filesNew) {
        MemberDetails details = buildMemberDetails(table);
        if (load.members) {
            addServiceColumns(details, table, *load.members);
        }
        // Either policy, so that the workbook is still written, on the first wait for it, where
        // no thread can be started.
        written.workbook =
            std::async(std::launch::async | std::launch::deferred,
                       [&records,
                        path = pathFromUtf8(resultPath(
                            run.target.appFolder, FileRole::DetailsWorkbook, run.target.form,
                            run.target.groupName, run.target.groupNumber)),
                        details = std::move(details), sheets = std::move(sheets)] {
                           return records.writeDetailsWorkbook(path, details, sheets);
                       });
    }
    const WriteFailures sheetFailures = writeSheets(run, filesNew, table.rows, mailSuffix);
    written.outcome.failures.insert(written.outcome.failures.end(), sheetFailures.begin(),
                                    sheetFailures.end());
    if (filesNew) {
        written.filesWritten = filesWritten(run, written.outcome.failures);
    }
    return written;
}
