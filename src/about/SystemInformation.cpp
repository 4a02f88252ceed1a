#include "about/SystemInformation.h"

#include "Settings.h"
#include "platform/Blanks.h"

namespace {

constexpr const char* kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kMsinfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// A command line from the registry as a program and its arguments. The usual value is a bare
// path, which may hold spaces, so only a quoted program is followed by arguments.
bool launchCommandLine(Launcher& launcher, const std::string& commandLine) {
    const std::string_view line = withoutBlanks(commandLine);
    if (line.empty()) {
        return false;
    }
    if (line.front() != '"') {
        return launcher.launch(std::string(line), {});
    }
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos || close == 1) {
        return false;
    }
    std::vector<std::string> arguments;
    for (std::size_t at = line.find_first_not_of(' ', close + 1); at != std::string_view::npos;
         at = line.find_first_not_of(' ', at)) {
        const std::size_t end = line.find(' ', at);
        arguments.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return launcher.launch(std::string(line.substr(1, close - 1)), arguments);
}

// Starts the first of `names` found on the PATH; false when none is found or it will not start.
bool startFromPath(SystemFacts& facts, Launcher& launcher, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const std::optional<std::string> program = facts.findProgram(name)) {
            // Returns at the first name found, whether or not it starts; later names only stand in
            // for names that are not found.
            return launcher.launch(*program, {});
        }
    }
    return false;
}

}  // namespace

bool registryText(SystemFacts& facts, std::uint32_t root, const std::string& keyName,
                  const std::string& valueName, std::string& valueText) {
    valueText.clear();
    std::optional<SystemFacts::RegistryAnswer> answer =
        facts.queryRegistryValue(root, keyName, valueName, kRegistryBufferSize);
    if (!answer || answer->bytes.size() > kRegistryBufferSize) {
        return false;
    }
    std::string text = std::move(answer->bytes);
    // Registry strings usually carry their terminator in the data; left in place, it would end up
    // inside the paths built from this text.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    if (answer->type == SystemFacts::kStringType) {
        valueText = std::move(text);
    }
    return true;
}

void startSystemInformation(SystemFacts& facts, Launcher& launcher, Dialogs& dialogs,
                            const std::vector<std::string>& pathPrograms) {
    std::string value;
    bool started = false;
    // A value that is not a plain string also counts as read. Its text is empty, so nothing starts
    // and the box appears.
    if (registryText(facts, SystemFacts::kLocalMachine, kMsinfoKey, "PATH", value)) {
        started = launchCommandLine(launcher, value);
    } else if (registryText(facts, SystemFacts::kLocalMachine, kMsinfoLocationKey, "MSINFO",
                            value) &&
               facts.fileExists(value + "\\MSINFO32.EXE")) {
        started = launcher.launch(value + "\\MSINFO32.EXE", {});
    } else {
        started = startFromPath(facts, launcher, pathPrograms);
    }
    if (!started) {
        dialogs.message(kSysInfoUnavailable, std::string(kApplicationTitle));
    }
}

std::string versionText(int major, int minor, int revision) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}
