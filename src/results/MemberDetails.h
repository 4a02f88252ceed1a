#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "members/MemberTable.h"

// A date as the page writes it: "YYYY-MM-DD" or "YYYY/MM/DD", alone or followed by a space and
// "hh:mm" or "hh:mm:ss".
struct DetailDate {
    enum class Precision { Day, Minute, Second };
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    Precision precision = Precision::Day;
    bool operator==(const DetailDate&) const = default;
};

struct DetailCell {
    // The page's text without the spaces at its ends.
    std::string text;
    // Set when that text is a date a workbook can hold.
    std::optional<DetailDate> date;
    bool operator==(const DetailCell&) const = default;
};

// A cell of a details sheet: the text without its surrounding spaces, cut to what a cell holds,
// with its date when it is one.
DetailCell cellOf(std::string_view pageText);

// The member page's table as the details workbook holds it: one heading per column and one record
// per member, in page order, each with exactly one cell per column.
struct MemberDetails {
    std::vector<std::string> headings;
    std::vector<std::vector<DetailCell>> members;
    // The columns whose whole numbers a workbook holds as numbers; the rest are text.
    std::set<std::size_t> numberColumns = {};
};

// A workbook cell holds at most this many characters; longer texts are cut there.
inline constexpr std::size_t kMaxDetailCharacters = 32767;

inline constexpr double kMinDetailColumnWidth = 6;
inline constexpr double kMaxDetailColumnWidth = 50;

// There are as many columns as the heading row or the longest member row has cells; a cell that
// a row or the heading row lacks is empty.
MemberDetails buildMemberDetails(const MemberTable& table);

// Nothing unless the whole text is a real date of the year 1900 or later, the first a workbook's
// dates reach.
std::optional<DetailDate> parseDetailDate(std::string_view text);

// Each column's width in character widths: its widest text, a wide (East Asian) character
// counting twice and a heading leaving room for its filter button, kept within the two bounds.
std::vector<double> detailColumnWidths(const MemberDetails& details);
