#pragma once

#include <string>
#include <vector>

// What the program was asked on its command line. Without arguments it opens its window;
// `--batch` runs the batch with the saved login and ends, for a timer or cron.
struct ProgramOptions {
    // Report: writes the member report of the last `reportDays` days and ends.
    enum class Action { Window, Batch, Help, Version, Report };
    Action action = Action::Window;
    // The groups `--groups N,N` names, in that order; empty for the groups ticked last.
    std::vector<std::string> groups;
    // What was wrong with the arguments, for standard error; empty when nothing was.
    std::string error;
    int reportDays = 7;  // `--days N`, 1 to 366, with --report
    // `--verbose`: the window toolkit's and the browser engine's own messages are shown too.
    bool verbose = false;
    bool operator==(const ProgramOptions&) const = default;
};

// The arguments after the program's name. Arguments of a single dash are the window toolkit's
// own (-platform, -style) and are left to it.
ProgramOptions parseProgramOptions(const std::vector<std::string>& arguments);

// The text of --help, with a systemd user timer and a cron line as examples.
std::string programUsage();
// The text of --version.
std::string programVersion(int major, int minor, int patch);
