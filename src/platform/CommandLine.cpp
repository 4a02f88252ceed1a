#include "platform/CommandLine.h"

namespace {

bool needsQuotes(std::string_view text) {
    return text.empty() || text.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

void appendArgument(std::string& line, std::string_view argument) {
    if (!needsQuotes(argument)) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote; then each is doubled, and the quote
        // gets one of its own.
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // Before the closing quote as well.
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

std::optional<std::string> windowsCommandLine(std::string_view program,
                                              const std::vector<std::string>& arguments) {
    // The program's name ends at the next quote, with no escapes at all.
    if (program.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string line;
    if (needsQuotes(program)) {
        line = "\"" + std::string(program) + "\"";
    } else {
        line = program;
    }
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        line += ' ';
        appendArgument(line, argument);
    }
    return line;
}
