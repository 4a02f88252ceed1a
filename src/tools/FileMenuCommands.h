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

    void openemail();
    void openQQ();
    void openQQnickname();
    void openQQnicknameExcel();
    void openQQhaoExcel_Click();
    void MnuHebing();
    void Mnu_HebingEmail();
    void Mnu_Convert();
    void Mnu_OpenBuhuanhang();

private:
    CommandSteps steps_;
    Launcher& launcher_;
    CommandGate& gate_;
};
