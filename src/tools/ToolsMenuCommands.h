#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FilePicker.h"
#include "platform/Launcher.h"
#include "tools/CommandRun.h"
#include "tools/CommandSteps.h"

// The Tools menu: converting, merging and splitting address files the user picks, and opening
// the details workbook's folder.
class ToolsMenuCommands {
public:
    ToolsMenuCommands(std::string appFolder, Dialogs& dialogs, FilePicker& picker,
                      Launcher& launcher, CommandGate& gate);

    void convertPickedToSingleLine();
    void convertPickedToLines();
    void mergePickedFiles();
    void splitPickedFile();
    void openDetailsFolder();

private:
    struct PickedFile {
        // The one path picked, as a list for the checks that take the inputs of a command.
        std::vector<std::string> paths;
        std::string name;
        std::string bytes;
        const std::string& path() const { return paths.front(); }
    };

    // Lets the user pick one file and reads it. Nothing when the user cancels or, after saying
    // so, when the file cannot be read.
    std::optional<PickedFile> pickOneFile(std::string_view caption, const std::string& startFolder);
    // Converts one picked file into a file beside it named with `suffix`.
    void convertPicked(std::string_view caption, const std::string& startFolder,
                       std::string_view suffix, bool toSingle);

    CommandSteps steps_;
    Dialogs& dialogs_;
    FilePicker& picker_;
    Launcher& launcher_;
    CommandGate& gate_;
};
