#include "tools/CommandSteps.h"

#include <algorithm>

#include "Settings.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/ResultStore.h"
#include "tools/CommandTexts.h"
#include "tools/FolderFiles.h"

CommandSteps::CommandSteps(std::string appFolder, Dialogs& dialogs, Launcher& launcher)
    : appFolder_(std::move(appFolder)), dialogs_(dialogs), launcher_(launcher) {}

std::string CommandSteps::folder(std::string_view name) const {
    return joinUnder(appFolder_, name);
}

void CommandSteps::openResultFolder(std::string_view name, bool withSeparator,
                                    bool removeTextSheets) {
    std::string path = folder(name);
    launcher_.openFolder(withSeparator ? path + kNativeSeparator : path);
    // A text file in a sheet folder is a sheet the rename step could not turn into ".xls".
    if (removeTextSheets) {
        removeTextFiles(path);
    }
}

void CommandSteps::inform(std::string_view text) {
    dialogs_.message(std::string(text), std::string(kApplicationTitle));
}

bool CommandSteps::confirm(std::string_view text) {
    return dialogs_.ask(std::string(text), std::string(kQuestionCaption));
}

void CommandSteps::openTextFile(const std::string& path) {
    if (!launcher_.openTextFile(path)) {
        inform(cannotOpenText(nameOf(path)));
    }
}

std::optional<CommandSteps::MergeRun> CommandSteps::mergeFiles(
    const std::vector<std::string>& paths, CommandRun& run) {
    MergeRun result;
    // The merged text is never longer than its inputs but for line ends added to their last lines.
    result.merge.reserve(totalSize(paths) + 2 * paths.size());
    const EmailMerge::Pause pause = [&run] { return run.pumpIfDue(); };
    for (const std::string& path : paths) {
        const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(path));
        if (!bytes) {
            result.unreadable.push_back(nameOf(path));
        } else if (!result.merge.add(*bytes, pause)) {
            return std::nullopt;
        }
        if (!run.pump()) {
            return std::nullopt;
        }
    }
    return result;
}

bool CommandSteps::writeOutput(const std::string& path, std::string_view bytes, CommandRun& run) {
    const bool existed = isOrdinaryFile(path);
    const std::optional<Result<void>> written = run.replaceFile(path, bytes);
    if (!written) {
        return false;
    }
    if (*written) {
        return true;
    }
    run.busy(false);
    inform(cannotWriteText(nameOf(path), existed));
    return false;
}

bool CommandSteps::wouldOverwriteInput(const std::string& output,
                                       const std::vector<std::string>& inputs, CommandRun& run) {
    const auto same = std::find_if(inputs.begin(), inputs.end(), [&](const std::string& input) {
        return sameFile(input, output);
    });
    if (same == inputs.end()) {
        return false;
    }
    run.busy(false);
    inform(sameFileText(nameOf(output), nameOf(*same)));
    return true;
}
