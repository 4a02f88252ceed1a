#include "tools/FileMenuCommands.h"

#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/ResultStore.h"
#include "tools/AddressText.h"
#include "tools/CommandTexts.h"
#include "tools/FolderFiles.h"

namespace {

constexpr std::string_view kMergedFileName = "AllEmail.txt";

}  // namespace

// The launcher is handed to steps_ and also kept here, as openSingleLineFolder opens its folder
// without a step.
FileMenuCommands::FileMenuCommands(std::string appFolder, Dialogs& dialogs, Launcher& launcher,
                                   CommandGate& gate)
    : steps_(std::move(appFolder), dialogs, launcher), launcher_(launcher), gate_(gate) {}

// Result folders.

void FileMenuCommands::openAddressFolder() {
    // No text files are removed from this folder, since they are what the merge and the conversion
    // read.
    steps_.openResultFolder(kEmailFolder, true, false);
}

void FileMenuCommands::openNumberFolder() {
    steps_.openResultFolder(kNumberFolder, false, false);
}

void FileMenuCommands::openCardFolder() {
    steps_.openResultFolder(kCardFolder, false, false);
}

void FileMenuCommands::openCardSheetFolder() {
    steps_.openResultFolder(kEmailSheetFolder, false, true);
}

void FileMenuCommands::openNumberSheetFolder() {
    steps_.openResultFolder(kNumberSheetFolder, false, true);
}

// Merge and single-line form.

void FileMenuCommands::mergeAddressFiles() {
    if (gate_.refuseWhileRunning()) {
        return;
    }
    // Must follow the gate's check and come before the first box, so that the command counts as
    // running while a box is open.
    CommandRun run(gate_);
    const std::string emailFolder = steps_.folder(kEmailFolder);
    std::vector<std::string> names = listTextFiles(emailFolder);
    if (names.empty()) {
        steps_.inform(kNoFilesText);
        return;
    }
    // An earlier merged file still counts here: with one address file beside it there are 2 names,
    // and the merge goes on with 1 path.
    if (names.size() == 1) {
        steps_.inform(kOnlyOneFileText);
        return;
    }
    // Only the merged file's own name is no input: on Linux "allemail.txt" is an address file like
    // any other, on Windows, whose names ignore letter case, it is the merged file itself.
    std::erase_if(names,
                  [](const std::string& name) { return sameFileName(name, kMergedFileName); });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        paths.push_back(joinUnder(emailFolder, name));
    }
    run.busy(true);
    const std::optional<CommandSteps::MergeRun> merged = steps_.mergeFiles(paths, run);
    // Empty when the window closed during the merge, so the command ends without a box.
    if (!merged) {
        return;
    }
    const std::string target = joinUnder(emailFolder, kMergedFileName);
    // A link could make the merged file one of its own inputs.
    if (steps_.wouldOverwriteInput(target, paths, run)) {
        return;
    }
    // A failed write has already been told to the user, so nothing is added here.
    if (!steps_.writeOutput(target, merged->merge.text(), run)) {
        return;
    }
    run.busy(false);
    if (steps_.confirm(mergeReport(merged->merge.mergedCount(), merged->merge.removedCount(),
                                   merged->unreadable))) {
        steps_.openTextFile(target);
    }
}

void FileMenuCommands::openMergedAddresses() {
    // Works without the gate, as it looks for the file and opens it but writes nothing.
    const std::string target = joinUnder(steps_.folder(kEmailFolder), kMergedFileName);
    if (isOrdinaryFile(target)) {
        steps_.openTextFile(target);
    } else {
        steps_.inform(kNotMergedText);
    }
}

void FileMenuCommands::convertToSingleLines() {
    if (gate_.refuseWhileRunning()) {
        return;
    }
    CommandRun run(gate_);
    const std::string emailFolder = steps_.folder(kEmailFolder);
    if (listTextFiles(emailFolder).empty()) {
        steps_.inform(kNoFilesText);
        return;
    }
    const std::string singleLineFolder = steps_.folder(kSingleLineFolder);
    if (!isFolder(singleLineFolder)) {
        steps_.inform(singleLineFolderMissingText(kSingleLineFolder));
        return;
    }
    if (!steps_.confirm(kConvertQuestion)) {
        return;
    }
    run.busy(true);
    std::vector<std::string> unreadable;
    std::vector<std::string> unwritten;
    // Listed a second time, as files may have come or gone while the question was open.
    for (const std::string& name : listTextFiles(emailFolder)) {
        const std::string input = joinUnder(emailFolder, name);
        const std::string output = joinUnder(singleLineFolder, name);
        const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(input));
        if (!bytes) {
            unreadable.push_back(name);
        } else if (sameFile(input, output)) {
            // Writing here would change the input itself, so the file is skipped and named in the
            // report.
            unwritten.push_back(name);
        } else {
            // There are two levels to test: the outer optional is empty when the command must end,
            // and the inner result tells whether this file was written. Failures are gathered
            // here, where steps_.writeOutput would show a box for each.
            const std::optional<Result<void>> written =
                run.replaceFile(output, toSingleLine(*bytes));
            if (!written) {
                return;
            }
            if (!*written) {
                unwritten.push_back(name);
            }
        }
        // Lets events in after each file, also after a skipped one, and ends the loop when the
        // window is closing.
        if (!run.pump()) {
            return;
        }
    }
    run.busy(false);
    steps_.inform(convertedReport(unreadable, unwritten));
}

void FileMenuCommands::openSingleLineFolder() {
    const std::string singleLineFolder = steps_.folder(kSingleLineFolder);
    // Any ordinary file counts as a result here, not just the text files that the conversion lists
    // as input.
    if (listOrdinaryFiles(singleLineFolder).empty()) {
        steps_.inform(kNotConvertedText);
        return;
    }
    launcher_.openFolder(singleLineFolder);
}
