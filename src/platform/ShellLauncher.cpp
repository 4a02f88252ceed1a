#include "platform/ShellLauncher.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/CommandLine.h"
#include "platform/WindowsText.h"

namespace {

// ShellExecuteW's default action, in a normal window; it reports success by a value above 32.
bool shellOpen(const std::string& target) {
    if (target.empty()) {
        return false;
    }
    const HINSTANCE result = ShellExecuteW(nullptr, nullptr, wideFromUtf8(target).c_str(), nullptr,
                                           nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace

bool ShellLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
    const auto line = windowsCommandLine(program, arguments);
    if (!line || program.empty()) {
        return false;
    }
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring wideLine = wideFromUtf8(*line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return false;
    }
    // The program runs on by itself: nothing waits for it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

bool ShellLauncher::openFolder(const std::string& path) {
    return shellOpen(path);
}

bool ShellLauncher::openFile(const std::string& path) {
    return shellOpen(path);
}

bool ShellLauncher::openTextFile(const std::string& path) {
    return launch("notepad.exe", {path});
}

bool ShellLauncher::openUrl(const std::string& url) {
    return shellOpen(url);
}
