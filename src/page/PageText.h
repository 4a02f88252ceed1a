#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/Browser.h"

// What the program reads off the QQ group pages: the group number in the address, and the
// group's number, name and member count in the page's title elements.

// The number after the first "#gid=" of the address, written without leading zeros; "0" when
// the address has none or no digits follow it.
std::string groupNumberFromAddress(std::string_view url);

// Removes the characters a file name cannot hold. The change handler of the name box keeps
// "?", which only the page reader removes.
enum class NameCleaning { WithoutQuestionMark, All };
std::string cleanGroupName(std::string_view name, NameCleaning cleaning);

struct GroupFields {
    std::string number;
    std::string name;  // already cleaned
    std::string memberCount;
};

// The group fields as the page shows them; a field the page does not show is empty.
GroupFields readGroupFields(const GroupTitles& titles);

// A text read as a number the strict way: blanks around it, a sign, digits, a decimal part and
// an exponent; anything else, and a number beyond the range of a double, is no number.
std::optional<double> parseNumber(std::string_view text);

// The member count the page's body text shows after "群成员人数" and two more characters;
// nothing when no number stands there.
std::optional<int> memberCountShown(std::string_view bodyText);

// Only a number of ASCII digits is a group number: it becomes part of file names, so nothing
// the page shows may turn it into a path.
bool isGroupNumber(std::string_view text);

// A comma-separated list of group numbers ("123456,654321"): the numbers, each once, in their
// order, up to the first item that is no group number, which is kept as `notANumber`.
struct GroupNumberList {
    std::vector<std::string> numbers;
    std::optional<std::string> notANumber;
};
GroupNumberList readGroupNumberList(std::string_view list);
