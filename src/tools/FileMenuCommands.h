#pragma once

#include <string>

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "tools/CommandRun.h"
#include "tools/CommandSteps.h"

// The File menu: opening the result folders, merging the address files into one, and writing
// them again in the single-line form.
class FileMenuCommands {
public:
    FileMenuCommands(std::string appFolder, Dialogs& dialogs, Launcher& launcher,
                     CommandGate& gate);

    void openAddressFolder();
    void openNumberFolder();
    void openCardFolder();
    void openCardSheetFolder();
    void openNumberSheetFolder();
    void mergeAddressFiles();
    void openMergedAddresses();
    void convertToSingleLines();
    void openSingleLineFolder();

private:
    CommandSteps steps_;
    Launcher& launcher_;
    CommandGate& gate_;
};
