#include "tools/AddressText.h"

#include <algorithm>

#include "platform/Blanks.h"

std::vector<std::string_view> addressLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    forEachLine(bytes, [&](std::string_view line) {
        if (!line.empty()) {
            lines.push_back(line);
        }
        return true;
    });
    return lines;
}

std::string toSingleLine(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    std::size_t start = 0;
    for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos;
         cr = bytes.find('\r', cr + 1)) {
        if (cr + 1 < bytes.size() && bytes[cr + 1] == '\n') {
            out.append(bytes.substr(start, cr - start));
            out += ';';
            start = cr + 2;
        }
    }
    out.append(bytes.substr(start));
    out += "\r\n";
    return out;
}

AddressList toMultiLine(std::string_view bytes) {
    AddressList list;
    list.text.reserve(bytes.size() + bytes.size() / 8);
    const auto isSeparator = [](char c) { return c == ';' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = i;
        while (end < bytes.size() && !isSeparator(bytes[end])) {
            ++end;
        }
        if (const std::string_view address = withoutBlanks(bytes.substr(i, end - i));
            !address.empty()) {
            list.text.append(address);
            list.text += "\r\n";
            ++list.count;
        }
        i = end + 1;
    }
    return list;
}

std::vector<std::string> splitIntoParts(std::string_view bytes, std::size_t perPart) {
    std::vector<std::string> parts;
    if (perPart == 0) {
        return parts;
    }
    const std::vector<std::string_view> lines = addressLines(bytes);
    for (std::size_t first = 0; first < lines.size(); first += perPart) {
        std::string& part = parts.emplace_back();
        const std::size_t last = std::min(lines.size(), first + perPart);
        for (std::size_t i = first; i < last; ++i) {
            part.append(lines[i]);
            part += "\r\n";
        }
    }
    return parts;
}
