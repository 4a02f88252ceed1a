#pragma once

#include "platform/Launcher.h"

// Programs through QProcess with argument lists; files, folders and addresses through the
// desktop's default handlers.
class QtLauncher : public Launcher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
    bool openFolder(const std::string& path) override;
    bool openFile(const std::string& path) override;
    bool openTextFile(const std::string& path) override;
    bool openUrl(const std::string& url) override;
};
