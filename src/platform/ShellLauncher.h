#pragma once

#include "platform/Launcher.h"

// The desktop's side on Windows: a program starts through CreateProcessW with the command line
// built from its argument list; files, folders and web addresses go to ShellExecuteW's default
// action, which opens a folder in Explorer; the program's text files open in Notepad.
class ShellLauncher : public Launcher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
    bool openFolder(const std::string& path) override;
    bool openFile(const std::string& path) override;
    bool openTextFile(const std::string& path) override;
    bool openUrl(const std::string& url) override;
};
