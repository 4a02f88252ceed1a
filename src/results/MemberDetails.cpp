#include "results/MemberDetails.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/Blanks.h"
#include "platform/Utf8Text.h"

namespace {

// The date workbooks count from; earlier dates stay text.
constexpr int kFirstWorkbookYear = 1900;

// Spaces only: the details keep a cell's line breaks and tabs as the lists and sheets of the same
// run do.
std::string_view cellText(std::string_view pageText) {
    return withoutBlanks(pageText, " ");
}

// Cuts before the first character past the limit, counting characters as the workbook library
// does: every byte that does not continue a UTF-8 sequence starts one.
std::string_view cutToCellLimit(std::string_view text) {
    return text.substr(0, utf8PrefixLength(text, kMaxDetailCharacters));
}

// The value of `count` digits at text[at], or -1 when any of them is no digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isWide(std::uint32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// How many character widths the text's longest line takes.
double displayWidth(std::string_view text) {
    double widest = 0;
    double line = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n' || text[i] == '\r') {
            widest = std::max(widest, line);
            line = 0;
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        line += isWide(utf8CodePoint(rest)) ? 2 : 1;
        i += utf8SequenceLength(rest);
    }
    return std::max(widest, line);
}

}  // namespace

DetailCell cellOf(std::string_view pageText) {
    DetailCell cell;
    cell.text = cutToCellLimit(cellText(pageText));
    cell.date = parseDetailDate(cell.text);
    return cell;
}

MemberDetails buildMemberDetails(const MemberTable& table) {
    std::size_t columns = table.headings.size();
    for (const MemberCells& row : table.rows) {
        columns = std::max(columns, row.cells.size());
    }
    MemberDetails details;
    details.headings.reserve(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        details.headings.emplace_back(
            c < table.headings.size() ? cutToCellLimit(cellText(table.headings[c])) : "");
    }
    details.members.reserve(table.rows.size());
    for (const MemberCells& row : table.rows) {
        std::vector<DetailCell>& cells = details.members.emplace_back();
        cells.reserve(columns);
        for (const std::string& text : row.cells) {
            cells.push_back(cellOf(text));
        }
        cells.resize(columns);
    }
    return details;
}

std::optional<DetailDate> parseDetailDate(std::string_view text) {
    // "YYYY-MM-DD", "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss"; the member page writes its
    // dates with "/" in place of "-", the one separator used in both places.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) {
        return std::nullopt;
    }
    if ((text[4] != '-' && text[4] != '/') || text[7] != text[4]) {
        return std::nullopt;
    }
    DetailDate date;
    date.year = digitsAt(text, 0, 4);
    date.month = digitsAt(text, 5, 2);
    date.day = digitsAt(text, 8, 2);
    if (date.year < kFirstWorkbookYear || date.month < 0 || date.day < 0 ||
        !std::chrono::year_month_day(std::chrono::year(date.year),
                                     std::chrono::month(static_cast<unsigned>(date.month)),
                                     std::chrono::day(static_cast<unsigned>(date.day)))
             .ok()) {
        return std::nullopt;
    }
    if (text.size() == 10) {
        return date;
    }
    if (text[10] != ' ' || text[13] != ':' || (text.size() == 19 && text[16] != ':')) {
        return std::nullopt;
    }
    date.hour = digitsAt(text, 11, 2);
    date.minute = digitsAt(text, 14, 2);
    date.second = text.size() == 19 ? digitsAt(text, 17, 2) : 0;
    if (date.hour < 0 || date.hour > 23 || date.minute < 0 || date.minute > 59 || date.second < 0 ||
        date.second > 59) {
        return std::nullopt;
    }
    date.precision =
        text.size() == 19 ? DetailDate::Precision::Second : DetailDate::Precision::Minute;
    return date;
}

std::vector<double> detailColumnWidths(const MemberDetails& details) {
    // The heading's filter button takes about two characters.
    constexpr double kFilterButton = 2;
    constexpr double kMargin = 1;
    std::vector<double> widths;
    widths.reserve(details.headings.size());
    for (const std::string& heading : details.headings) {
        widths.push_back(displayWidth(heading) + kFilterButton);
    }
    for (const std::vector<DetailCell>& member : details.members) {
        for (std::size_t c = 0; c < member.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], displayWidth(member[c].text));
        }
    }
    for (double& width : widths) {
        width = std::clamp(width + kMargin, kMinDetailColumnWidth, kMaxDetailColumnWidth);
    }
    return widths;
}
