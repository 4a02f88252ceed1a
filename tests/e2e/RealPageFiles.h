#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "e2e/RealPageData.h"
#include "platform/AnsiText.h"

// The files a run of a group of the real-like page must give, computed from the members the page
// serves.

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A name as the page's cell gives it: the service writes its spaces as no-break spaces, and the
// program trims only plain ones.
inline std::string shown(const std::string& name) {
    return replaced(name, " ", "\u00A0");
}

// A cell of the tab-separated sheets: one that a spreadsheet would run as a formula is written
// with a leading quote.
inline std::string sheetCell(const std::string& text) {
    return !text.empty() && std::string_view("=+-@").find(text[0]) != std::string_view::npos
               ? "'" + text
               : text;
}

// One line per member and `extraLines` more CR LFs, in the files' code page.
inline std::string listFile(const RealGroup& group,
                            const std::function<std::string(const RealMember&)>& line,
                            int extraLines = 1) {
    std::string text;
    for (const RealMember& member : group.members) {
        text += line(member) + "\r\n";
    }
    for (int i = 0; i < extraLines; ++i) {
        text += "\r\n";
    }
    return encodeAnsi(text);
}

// The file-name form of a group's name: the title's text before its first "(", without the
// characters a file name cannot hold, then the group's number.
inline std::string fileName(const RealGroup& group) {
    std::string name;
    for (const char c : group.name.substr(0, group.name.find('('))) {
        if (std::string_view("/\\<>:|*?").find(c) == std::string_view::npos) {
            name += c;
        }
    }
    return name + "群(" + group.gid + ")";
}
