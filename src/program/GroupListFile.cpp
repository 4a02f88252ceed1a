#include "program/GroupListFile.h"

#include "platform/AnsiText.h"
#include "platform/FilePath.h"

namespace {

constexpr std::string_view kFileName = "Wodequn.txt";

}  // namespace

void appendGroupListLine(GroupLists& lists, std::string_view line) {
    if (line.empty()) {
        return;
    }
    std::vector<std::string>* const targets[] = {&lists.names, &lists.numbers, &lists.counts};
    std::size_t start = 0;
    for (std::vector<std::string>* target : targets) {
        const std::size_t bar = line.find('|', start);
        target->emplace_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) {
            return;
        }
        start = bar + 1;
    }
}

std::string formatGroupList(const GroupLists& lists) {
    std::string text;
    for (std::size_t i = 0; i < lists.numbers.size(); ++i) {
        if (i < lists.names.size()) {
            text += lists.names[i];
        }
        text.append("|").append(lists.numbers[i]).append("|");
        if (i < lists.counts.size()) {
            text += lists.counts[i];
        }
        text += "\r\n";
    }
    return text;
}

GroupListLocation groupListLoadPath(std::string_view appFolder, char separator) {
    return {joinUnder(appFolder, kFileName, separator), endsInSeparator(appFolder)};
}

std::string groupListSavePath(std::string_view appFolder, char separator) {
    std::string path(appFolder);
    path += separator;
    return path.append(kFileName);
}

std::optional<std::vector<std::string>> readGroupListLines(const std::string& path) {
    const std::optional<std::string> text = readAnsiFile(pathFromUtf8(path));
    if (!text) {
        return std::nullopt;
    }
    return splitLines(*text);
}

bool saveGroupList(const std::string& path, const GroupLists& lists) {
    return replaceAnsiFile(pathFromUtf8(path), formatGroupList(lists)).has_value();
}
