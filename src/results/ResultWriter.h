#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "members/MemberTable.h"
#include "results/MemberLists.h"
#include "results/ResultStore.h"

// Where one group's results go. Texts are UTF-8.
struct ResultTarget {
    std::string appFolder;
    NameForm form = NameForm::GroupNamed;
    std::string groupName;
    std::string groupNumber;
};

// A file that could not be written: its UTF-8 path, and the error that kept it from being
// written (none for a card file that could not be read).
struct WriteFailure {
    std::string path;
    std::error_code error;
    bool operator==(const WriteFailure&) const = default;
};

// The files that could not be written, in the order they were tried. A file that fails never
// keeps the others from being written.
using WriteFailures = std::vector<WriteFailure>;

// The paths alone, in the same order.
std::vector<std::string> failedPaths(const WriteFailures& failures);

// Address, number and the three staging files, then the card file and both sheets composed line
// by line from the staging files read back. Always group-named. The sheets are written under
// their ".xls" names, replacing the group's earlier sheets.
WriteFailures writeStagedResults(const ResultTarget& target, const ScanLists& lists,
                                 std::string_view mailSuffix);

// Address, number and card file, named in the target's form.
WriteFailures writeRecordResults(const ResultTarget& target, const ScanLists& lists);

struct CardConversion {
    // False when the pump asked to stop; the sheet folders are then left as they are.
    bool finished = true;
    // Sheets that could not be written, and card files that could not be read.
    WriteFailures failures;
};

// One pass over the card folder that gives every card file both its sheets, a file at a time, so
// that a caller can spread it over as many turns as it likes. The card files are listed when the
// pass is made; each sheet folder's rename step follows its last card file.
class CardFolderPass {
public:
    CardFolderPass(std::string appFolder, std::string currentCardFileName, MemberRows currentRows,
                   std::string mailSuffix);
    // Converts the next card file into one sheet; false once the pass is done.
    bool step();
    bool done() const;
    // Whether the next step converts a file, rather than only a folder's rename step.
    bool convertsAFile() const { return !done() && card_ < cards_.size(); }
    // Sheets that could not be written, and card files that could not be read, so far.
    const WriteFailures& failures() const { return failures_; }

private:
    std::string appFolder_;
    std::string currentCard_;
    MemberRows currentRows_;
    std::string mailSuffix_;
    std::vector<std::filesystem::path> cards_;
    std::size_t sheet_ = 0;
    std::size_t card_ = 0;
    WriteFailures failures_;
};

// Gives every card file of the card folder both its sheets. The card file named
// currentCardFileName is the one just written from currentRows: its sheets come from those rows
// and replace its ".xls" sheets. Any other card file's sheets are written as ".txt" files, which
// the rename step then turns into ".xls" where that name is free; a sheet whose ".xls" or ".txt"
// already holds the same bytes is not written again. pump runs after each file, letting window
// events run; when it returns false the conversion stops at once.
CardConversion convertCardFolder(const std::string& appFolder,
                                 const std::string& currentCardFileName,
                                 const MemberRows& currentRows, std::string_view mailSuffix,
                                 const std::function<bool()>& pump);

// Every ordinary file of the folder whose name ends in ".txt", in any letter case, takes the
// same name ending in ".xls"; where that name is taken, the file keeps its ".txt" name.
// Returns the UTF-8 names of the files that were renamed.
std::vector<std::string> renameSheetsToXls(const std::filesystem::path& folder);

// The rename step for both sheet folders of the application folder, e-mail sheets first.
void renameSheetFolders(const std::string& appFolder);
