#include "results/ResultWriter.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/FolderListing.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Swaps the last four characters, so that a name that is only ".txt" becomes ".xls".
fs::path withXlsEnding(const fs::path& file) {
    const fs::path::string_type name = file.filename().native();
    fs::path xls = file.parent_path() / fs::path(name.substr(0, name.size() - 4));
    xls += ".xls";
    return xls;
}

// Taken whole before anything changes, so that renames and files written meanwhile cannot
// disturb the walk.
std::vector<fs::path> txtFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const std::string& name : listTextFiles(utf8FromPath(folder))) {
        files.push_back(folder / pathFromUtf8(name));
    }
    return files;
}

// Written beside the old file and renamed over it, so that a disk that runs full keeps the old
// file whole rather than a shortened one.
bool writeResultFile(const fs::path& path, std::string_view text, WriteFailures& failures) {
    if (const Result<void> written = replaceAnsiFile(path, std::string(text).append(kCrLf));
        !written) {
        failures.push_back({utf8FromPath(path), written.error().code});
        return false;
    }
    return true;
}

// The conversion runs once a second while the program waits for the group's page; comparing
// first keeps a program left waiting from writing anything. `bytes` is the GBK form of text.
void writeSheetIfChanged(const fs::path& path, const std::string& text, const std::string& bytes,
                         WriteFailures& failures) {
    if (readFileBytes(path) == bytes) {
        return;
    }
    if (const Result<void> written = replaceAnsiFile(path, text); !written) {
        failures.push_back({utf8FromPath(path), written.error().code});
    }
}

// A staging file read line by line; reading a file that could not be opened, or past its last
// line, fails. A staging file this run could not write reads as one that cannot be opened, so
// that what an earlier run left in it never joins this run's lines.
class StagingReader {
public:
    StagingReader(const fs::path& path, bool written) {
        if (const auto text = written ? readAnsiFile(path) : std::nullopt) {
            lines_ = splitLines(*text);
        }
    }
    bool read(std::string& line) {
        if (next_ >= lines_.size()) {
            return false;
        }
        line = lines_[next_++];
        return true;
    }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// An output of the read-back loop. Its lines are kept until it is closed and then replace the
// file in one write, as every result file does; a file whose folder is missing is one that could
// not be created, and every write to it fails.
class LineWriter {
public:
    explicit LineWriter(const fs::path& path) : path_(path) {
        std::error_code ec;
        open_ = fs::is_directory(path.parent_path(), ec);
    }
    bool write(std::string_view line) {
        if (open_) {
            text_.append(line).append(kCrLf);
        }
        return open_;
    }
    void close(WriteFailures& failures) {
        const Result<void> written =
            open_ ? replaceAnsiFile(path_, text_)
                  : Error(std::make_error_code(std::errc::no_such_file_or_directory));
        if (!written) {
            failures.push_back({utf8FromPath(path_), written.error().code});
        }
    }

private:
    fs::path path_;
    bool open_ = false;
    std::string text_;
};

}  // namespace

WriteFailures writeStagedResults(const ResultTarget& target, const ScanLists& lists,
                                 std::string_view mailSuffix) {
    const auto path = [&](FileRole role) {
        return pathFromUtf8(resultPath(target.appFolder, role, NameForm::GroupNamed,
                                       target.groupName, target.groupNumber));
    };
    WriteFailures failures;
    writeResultFile(path(FileRole::Address), lists.emails, failures);
    writeResultFile(path(FileRole::Number), lists.numbers, failures);
    const bool staged1 = writeResultFile(path(FileRole::StagingEmails), lists.nicknames, failures);
    const bool staged2 = writeResultFile(path(FileRole::StagingNumbers), lists.cards, failures);
    const bool staged3 = writeResultFile(path(FileRole::StagingCards), lists.numbers, failures);

    StagingReader list2(path(FileRole::StagingEmails), staged1);
    StagingReader list3(path(FileRole::StagingNumbers), staged2);
    StagingReader numbers(path(FileRole::StagingCards), staged3);
    LineWriter card(path(FileRole::StagedCard));
    LineWriter emailSheet(path(FileRole::StagedEmailSheet));
    LineWriter numberSheet(path(FileRole::StagedNumberSheet));

    // A pass goes on past a failed step; the third failure in one pass ends the loop, which
    // happens at the latest when all three staging files are exhausted.
    for (;;) {
        int failed = 0;
        const auto survives = [&](bool succeeded) { return succeeded || ++failed < 3; };
        std::string a, b, c;
        if (!(survives(list2.read(a)) && survives(list3.read(b)) && survives(numbers.read(c)))) {
            break;
        }
        const StagedLines lines = composeStagedLines(a, b, c, mailSuffix);
        if (!(survives(card.write(lines.card)) && survives(numberSheet.write(lines.numberSheet)) &&
              survives(emailSheet.write(lines.emailSheet)))) {
            break;
        }
    }

    card.close(failures);
    emailSheet.close(failures);
    numberSheet.close(failures);
    return failures;
}

WriteFailures writeRecordResults(const ResultTarget& target, const ScanLists& lists) {
    const auto path = [&](FileRole role) {
        return pathFromUtf8(
            resultPath(target.appFolder, role, target.form, target.groupName, target.groupNumber));
    };
    WriteFailures failures;
    writeResultFile(path(FileRole::Address), lists.emails, failures);
    writeResultFile(path(FileRole::Number), lists.numbers, failures);
    writeResultFile(path(FileRole::RecordCard), lists.records, failures);
    return failures;
}

namespace {

struct SheetKind {
    std::string_view folder;
    std::string (*fromRows)(const MemberRows&, std::string_view);
    std::string (*fromCard)(std::string_view, std::string_view);
};

const SheetKind kSheetKinds[] = {
    {kEmailSheetFolder, emailSheetText, emailSheetTextFromCard},
    {kNumberSheetFolder,
     [](const MemberRows& rows, std::string_view) { return numberSheetText(rows); },
     [](std::string_view card, std::string_view) { return numberSheetTextFromCard(card); }},
};

}  // namespace

CardFolderPass::CardFolderPass(std::string appFolder, std::string currentCardFileName,
                               MemberRows currentRows, std::string mailSuffix)
    : appFolder_(std::move(appFolder)),
      currentCard_(std::move(currentCardFileName)),
      currentRows_(std::move(currentRows)),
      mailSuffix_(std::move(mailSuffix)),
      cards_(txtFilesIn(pathFromUtf8(joinUnder(appFolder_, kCardFolder)))) {}

bool CardFolderPass::done() const {
    return sheet_ >= std::size(kSheetKinds);
}

bool CardFolderPass::step() {
    if (done()) {
        return false;
    }
    const SheetKind& sheet = kSheetKinds[sheet_];
    const fs::path sheetFolder = pathFromUtf8(joinUnder(appFolder_, sheet.folder));
    if (card_ < cards_.size()) {
        const fs::path card = cards_[card_++];
        const bool current = utf8FromPath(card.filename()) == currentCard_;
        std::optional<std::string> text;
        if (current) {
            text = sheet.fromRows(currentRows_, mailSuffix_);
        } else if (const auto cardText = readAnsiFile(card)) {
            text = sheet.fromCard(*cardText, mailSuffix_);
        }
        if (!text) {
            failures_.push_back({utf8FromPath(card), {}});
        } else {
            text->append(kCrLf);
            const fs::path xls = sheetFolder / withXlsEnding(card.filename());
            // The group just scanned replaces its sheet; any other group's fresh sheet goes
            // beside its ".xls" for the rename step, unless that sheet already says the same.
            const std::string bytes = encodeAnsi(*text);
            if (current || readFileBytes(xls) != bytes) {
                writeSheetIfChanged(current ? xls : sheetFolder / card.filename(), *text, bytes,
                                    failures_);
            }
        }
    } else {
        renameSheetsToXls(sheetFolder);
        ++sheet_;
        card_ = 0;
    }
    return !done();
}

CardConversion convertCardFolder(const std::string& appFolder,
                                 const std::string& currentCardFileName,
                                 const MemberRows& currentRows, std::string_view mailSuffix,
                                 const std::function<bool()>& pump) {
    CardFolderPass pass(appFolder, currentCardFileName, currentRows, std::string(mailSuffix));
    CardConversion conversion;
    while (!pass.done()) {
        const bool fileConverted = pass.convertsAFile();
        pass.step();
        if (fileConverted && !pump()) {
            conversion.finished = false;
            break;
        }
    }
    conversion.failures = pass.failures();
    return conversion;
}

std::vector<std::string> failedPaths(const WriteFailures& failures) {
    std::vector<std::string> paths;
    paths.reserve(failures.size());
    for (const WriteFailure& failure : failures) {
        paths.push_back(failure.path);
    }
    return paths;
}

std::vector<std::string> renameSheetsToXls(const fs::path& folder) {
    std::vector<std::string> renamed;
    for (const fs::path& file : txtFilesIn(folder)) {
        if (renameWithoutReplacing(file, withXlsEnding(file))) {
            renamed.push_back(utf8FromPath(file.filename()));
        }
    }
    return renamed;
}

void renameSheetFolders(const std::string& appFolder) {
    for (const std::string_view folder : {kEmailSheetFolder, kNumberSheetFolder}) {
        renameSheetsToXls(pathFromUtf8(joinUnder(appFolder, folder)));
    }
}
