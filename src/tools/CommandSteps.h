#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "tools/CommandRun.h"
#include "tools/EmailMerge.h"

// The steps the commands of both menus are made of: the result folders, boxes with the
// program's captions, opening a text file, merging address files and writing an output. Input
// files are never changed; every output is written beside its place and renamed over it.
class CommandSteps {
public:
    struct MergeRun {
        EmailMerge merge;
        std::vector<std::string> unreadable;
    };

    CommandSteps(std::string appFolder, Dialogs& dialogs, Launcher& launcher);

    // The result folder `name` of the application folder.
    std::string folder(std::string_view name) const;
    void openResultFolder(std::string_view name, bool withSeparator, bool removeTextSheets);
    void openTextFile(const std::string& path);
    void inform(std::string_view text);
    bool confirm(std::string_view text);
    // Nothing when the window closed during the merge.
    std::optional<MergeRun> mergeFiles(const std::vector<std::string>& paths, CommandRun& run);
    // Writes `bytes` over `path`; on failure tells the user and keeps the old file. False when
    // the write failed or the window closed meanwhile: the command ends at once.
    bool writeOutput(const std::string& path, std::string_view bytes, CommandRun& run);
    // True, after telling the user, when `output` is one of `inputs` under another name (a link).
    bool wouldOverwriteInput(const std::string& output, const std::vector<std::string>& inputs,
                             CommandRun& run);

private:
    std::string appFolder_;
    Dialogs& dialogs_;
    Launcher& launcher_;
};
