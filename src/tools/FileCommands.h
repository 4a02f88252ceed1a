#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FilePicker.h"
#include "platform/Launcher.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "tools/EmailMerge.h"

// The file tools of the File and Tools menus: merging the address files, the single-line form,
// opening the result folders, and converting, merging and splitting address files the user picks.
// Input files are never changed; every output is written beside its place and renamed over it.
//
// Commands that let events run (merges, conversions, the Tools entries) do not start a second
// time while one of them runs: the second click only beeps, as the hourglass on the start picture
// already shows the work.
class FileCommands {
public:
    // Events are let run about this often during a long command.
    static constexpr std::int64_t kPumpIntervalMs = 15;

    FileCommands(std::string appFolder, Dialogs& dialogs, FilePicker& picker, Launcher& launcher,
                 Clock& clock, const WindowLife& life, std::function<void(bool busy)> showBusy);

    // File menu.
    void openemail();
    void openQQ();
    void openQQnickname();
    void openQQnicknameExcel();
    void openQQhaoExcel_Click();
    void MnuHebing();
    void Mnu_HebingEmail();
    void Mnu_Convert();
    void Mnu_OpenBuhuanhang();

    // Tools menu.
    void Mnu_tool_ConverTtoSingleLine();
    void Mnu_tool_ConverTtoMutiLine();
    void Mnu_tool_Merger();
    void Mnu_tool_split();
    void Mnu_tool_OpenDetails();

    bool running() const { return running_; }

private:
    class Run;
    struct MergeRun {
        EmailMerge merge;
        std::vector<std::string> unreadable;
    };

    std::string folder(std::string_view name) const;
    void openResultFolder(std::string_view name, bool withSeparator, bool removeTextSheets);
    void openTextFile(const std::string& path);
    void inform(const std::string& text);
    bool confirm(const std::string& text);
    // Refuses, with a beep, while another command runs.
    bool refuseWhileRunning();
    // Nothing when the window closed during the merge.
    std::optional<MergeRun> mergeFiles(const std::vector<std::string>& paths, Run& run);
    // Writes `bytes` over `path`; on failure tells the user and keeps the old file. False when
    // the write failed or the window closed meanwhile: the command ends at once.
    bool writeOutput(const std::string& path, std::string_view bytes, Run& run);
    // True, after telling the user, when `output` is one of `inputs` under another name (a link).
    bool wouldOverwriteInput(const std::string& output, const std::vector<std::string>& inputs,
                             Run& run);
    // Converts one picked file into a file beside it named with `suffix`.
    void convertPicked(const std::string& caption, const std::string& startFolder,
                       std::string_view suffix, bool toSingle);

    std::string appFolder_;
    Dialogs& dialogs_;
    FilePicker& picker_;
    Launcher& launcher_;
    Clock& clock_;
    const WindowLife& life_;
    std::function<void(bool)> showBusy_;
    bool running_ = false;
};
