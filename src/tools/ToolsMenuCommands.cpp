#include "tools/ToolsMenuCommands.h"

#include <algorithm>
#include <climits>

#include "Settings.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/ResultStore.h"
#include "tools/AddressText.h"
#include "tools/CommandTexts.h"
#include "tools/FolderFiles.h"

ToolsMenuCommands::ToolsMenuCommands(std::string appFolder, Dialogs& dialogs, FilePicker& picker,
                                     Launcher& launcher, CommandGate& gate)
    : steps_(std::move(appFolder), dialogs, launcher),
      dialogs_(dialogs),
      picker_(picker),
      launcher_(launcher),
      gate_(gate) {}

std::optional<ToolsMenuCommands::PickedFile> ToolsMenuCommands::pickOneFile(
    std::string_view caption, const std::string& startFolder) {
    PickedFile file;
    file.paths = picker_.pickFilesToOpen(std::string(caption), startFolder, false);
    // This check has to come before path() is used, because path() takes the front of the list.
    if (file.paths.empty()) {
        return std::nullopt;
    }
    file.name = nameOf(file.path());
    // The bytes are kept undecoded; the conversion and split functions work on them as they are in
    // the file.
    std::optional<std::string> bytes = readFileBytes(pathFromUtf8(file.path()));
    if (!bytes) {
        steps_.inform(cannotReadText(file.name));
        return std::nullopt;
    }
    file.bytes = std::move(*bytes);
    return file;
}

void ToolsMenuCommands::convertPicked(std::string_view caption, const std::string& startFolder,
                                      std::string_view suffix, bool toSingle) {
    if (gate_.refuseWhileRunning()) {
        return;
    }
    CommandRun run(gate_);
    const std::optional<PickedFile> picked = pickOneFile(caption, startFolder);
    if (!picked) {
        return;
    }
    const std::string& inputName = picked->name;
    std::string output;
    // Stays empty for the single-line form, which counts no addresses, so the report is built
    // without a number.
    std::optional<std::size_t> addressCount;
    if (toSingle) {
        output = toSingleLine(picked->bytes);
    } else {
        AddressList list = toMultiLine(picked->bytes);
        // Without an address the command stops before a target is named, so no empty file appears
        // beside the input.
        if (list.count == 0) {
            steps_.inform(noAddressText(inputName));
            return;
        }
        output = std::move(list.text);
        addressCount = list.count;
    }
    const std::string outputName = nameWithSuffix(inputName, suffix);
    const std::string target = joinUnder(parentFolder(picked->path()), outputName);
    // The order matters: the write is only reached when the target has been found not to be the
    // input.
    if (steps_.wouldOverwriteInput(target, picked->paths, run) ||
        !steps_.writeOutput(target, output, run)) {
        return;
    }
    if (steps_.confirm(conversionReport(addressCount, outputName))) {
        steps_.openTextFile(target);
    }
}

void ToolsMenuCommands::convertPickedToSingleLine() {
    convertPicked(kPickToSingleLineCaption, steps_.folder(kEmailFolder), "(单行)", true);
}

void ToolsMenuCommands::convertPickedToLines() {
    // The folder of single-line files may not exist yet; the picker then starts in the address
    // folder.
    const std::string singleLineFolder = steps_.folder(kSingleLineFolder);
    convertPicked(kPickToMultiLineCaption,
                  isFolder(singleLineFolder) ? singleLineFolder : steps_.folder(kEmailFolder),
                  "(多行)", false);
}

void ToolsMenuCommands::mergePickedFiles() {
    if (gate_.refuseWhileRunning()) {
        return;
    }
    CommandRun run(gate_);
    const std::vector<std::string> inputs = picker_.pickFilesToOpen(
        std::string(kPickToMergeCaption), steps_.folder(kEmailFolder), true);
    if (inputs.empty()) {
        return;
    }
    const std::optional<std::string> target =
        picker_.pickFileToSave(std::string(kSaveMergedCaption),
                               joinUnder(parentFolder(inputs.front()), kSuggestedMergedName));
    if (!target) {
        return;
    }
    // This must run before anything is written: a target that is also an input would be replaced
    // by the merged text. sameFile also catches another spelling of the same path.
    for (const std::string& input : inputs) {
        if (sameFile(input, *target)) {
            steps_.inform(mergeTargetIsInputText(nameOf(input)));
            return;
        }
    }
    run.busy(true);
    const std::optional<CommandSteps::MergeRun> merged = steps_.mergeFiles(inputs, run);
    if (!merged) {
        return;
    }
    // Only a run in which no input could be read stops here. If two of three files were readable,
    // their merge is written and the report names the third.
    if (merged->unreadable.size() == inputs.size()) {
        run.busy(false);
        steps_.inform(nothingMergedText(merged->unreadable));
        return;
    }
    if (!steps_.writeOutput(*target, merged->merge.text(), run)) {
        return;
    }
    run.busy(false);
    if (steps_.confirm(mergeReport(merged->merge.mergedCount(), merged->merge.removedCount(),
                                   merged->unreadable))) {
        steps_.openTextFile(*target);
    }
}

void ToolsMenuCommands::splitPickedFile() {
    if (gate_.refuseWhileRunning()) {
        return;
    }
    CommandRun run(gate_);
    const std::optional<PickedFile> picked =
        pickOneFile(kPickToSplitCaption, steps_.folder(kEmailFolder));
    if (!picked) {
        return;
    }
    const std::string& inputName = picked->name;
    const std::size_t count = addressLines(picked->bytes).size();
    if (count < 2) {
        steps_.inform(nothingToSplitText(inputName, count));
        return;
    }
    // The largest part size that still leaves something for a second part. The check above
    // guarantees count is at least 2, so this is at least 1.
    const int highest = static_cast<int>(std::min<std::size_t>(count - 1, INT_MAX));
    // Suggests about half of the addresses: for 5 the limit is 4 and the suggestion (4 + 1) / 2 =
    // 2; for 2 both are 1.
    const std::optional<int> perPart =
        dialogs_.askNumber(perPartQuestion(inputName, count), std::string(kApplicationTitle),
                           std::max(1, (highest + 1) / 2), 1, highest);
    if (!perPart || *perPart < 1) {
        return;
    }
    // A part size that covers all addresses would only copy the input into a single part.
    if (static_cast<std::size_t>(*perPart) >= count) {
        steps_.inform(nothingToSplitText(inputName, count));
        return;
    }
    const std::vector<std::string> parts =
        splitIntoParts(picked->bytes, static_cast<std::size_t>(*perPart));
    const std::string outputFolder = parentFolder(picked->path());
    // Numbers start at 1, so "a.txt" gives "a_1.txt", "a_2.txt" and so on.
    const auto partName = [&](std::size_t number) {
        return nameWithSuffix(inputName, "_" + std::to_string(number));
    };
    run.busy(true);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string target = joinUnder(outputFolder, partName(i + 1));
        // Each part name is checked against the input just before its write. When a step fails or
        // pumpIfDue returns false the loop ends, and the parts written so far remain on disk.
        if (steps_.wouldOverwriteInput(target, picked->paths, run) ||
            !steps_.writeOutput(target, parts[i], run) || !run.pumpIfDue()) {
            return;
        }
    }
    run.busy(false);
    if (steps_.confirm(splitReport(parts.size(), partName(1), partName(parts.size())))) {
        launcher_.openFolder(outputFolder);
    }
}

void ToolsMenuCommands::openDetailsFolder() {
    steps_.openResultFolder(kDetailsFolder, false, false);
}
