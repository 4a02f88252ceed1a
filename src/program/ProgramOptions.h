#pragma once

#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/Result.h"

// What the program was asked on its command line. Without arguments it opens its window;
// `--batch` runs the batch with the saved login and ends, for a timer or cron.
struct ProgramOptions {
    // Report: writes the member report of the last `reportDays` days and ends.
    enum class Action { Window, Batch, Help, Version, Report };
    Action action = Action::Window;
    // The groups `--groups N,N` names, in that order; empty for the groups ticked last.
    std::vector<std::string> groups;
    int reportDays = 7;  // `--days N`, 1 to 366, with --report
    // `--verbose`: the window toolkit's and the browser engine's own messages are shown too.
    bool verbose = false;
    bool operator==(const ProgramOptions&) const = default;
};

// What was wrong with the arguments, as an error code of a category of its own; the Error's
// detail holds the argument or group number at fault, where there is one.
enum class OptionsError {
    UnknownArgument = 1,
    GroupsMissing,       // --groups without numbers
    NotAGroupNumber,     // detail: what stood in the list instead
    GroupsWithoutBatch,  // --groups without --batch
    DaysOutOfRange,      // --days without a number of days from 1 to 366
    DaysWithoutReport,   // --days without --report
};

const std::error_category& optionsCategory();

std::error_code make_error_code(OptionsError error);

template <>
struct std::is_error_code_enum<OptionsError> : std::true_type {};

// The arguments after the program's name. Arguments of a single dash are the window toolkit's
// own (-platform, -style) and are left to it.
Result<ProgramOptions> parseProgramOptions(const std::vector<std::string>& arguments);

// What standard error says of arguments that could not be read.
std::string optionsProblemText(const Error& error);

// The text of --help, with a systemd user timer and a cron line as examples.
std::string programUsage();
// The text of --version.
std::string programVersion(int major, int minor, int patch);
