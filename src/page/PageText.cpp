#include "page/PageText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "platform/Blanks.h"
#include "platform/Utf8Text.h"

namespace {

// The text from the 1-based character position `start`, at most `count` characters long.
// Positions count characters, not bytes.
std::string_view middle(std::string_view utf8, std::size_t start, std::size_t count) {
    const std::size_t from = utf8PrefixLength(utf8, start > 0 ? start - 1 : 0);
    const std::string_view rest = utf8.substr(from);
    return rest.substr(0, utf8PrefixLength(rest, count));
}

std::size_t characterPosition(std::string_view utf8, std::size_t byteOffset) {
    return countUtf8Characters(utf8.substr(0, byteOffset)) + 1;
}

// Splits at every occurrence of the separator. An empty text has no pieces at all.
std::vector<std::string_view> cut(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::optional<std::string_view> piece(std::string_view text, std::string_view separator,
                                      std::size_t index) {
    const auto pieces = cut(text, separator);
    if (index >= pieces.size()) {
        return std::nullopt;
    }
    return pieces[index];
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the number at the start of the text the way the address reader always has: blanks are
// skipped wherever they stand, digits and one decimal point make the number.
std::string leadingNumber(std::string_view text) {
    std::string whole;
    std::string fraction;
    bool inFraction = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            continue;
        }
        if (isDigit(c)) {
            (inFraction ? fraction : whole).push_back(c);
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    const auto firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
    const auto lastNonZero = fraction.find_last_not_of('0');
    fraction = lastNonZero == std::string::npos ? "" : fraction.substr(0, lastNonZero + 1);
    return fraction.empty() ? whole : whole + "." + fraction;
}

}  // namespace

std::string groupNumberFromAddress(std::string_view url) {
    const auto afterGid = piece(url, "#gid=", 1);
    return afterGid ? leadingNumber(*afterGid) : "0";
}

std::string cleanGroupName(std::string_view name, NameCleaning cleaning) {
    const std::string_view forbidden =
        cleaning == NameCleaning::All ? "/\\<>:|*?" : std::string_view("/\\<>:|*");
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        if (forbidden.find(c) == std::string_view::npos) {
            cleaned.push_back(c);
        }
    }
    return cleaned;
}

GroupFields readGroupFields(const GroupTitles& titles) {
    GroupFields fields;
    if (titles.groupTit) {
        const std::string_view title = *titles.groupTit;
        if (const auto afterParen = piece(title, "(", 1)) {
            if (const auto number = piece(*afterParen, ")", 0)) {
                fields.number = *number;
            }
        }
        // The page writes the number in parentheses at the end of the title. A name that holds
        // parentheses of its own, "高三(2)班" say, must not give its "2" as the group's number:
        // the run would take another group's files and name them wrongly.
        if (const auto open = title.rfind('(');
            open != std::string_view::npos && title.ends_with(')') && open + 2 < title.size()) {
            const std::string_view last = title.substr(open + 1, title.size() - open - 2);
            if (isGroupNumber(last)) {
                fields.number = last;
            }
        }
        if (const auto name = piece(title, "(", 0)) {
            fields.name = cleanGroupName(*name, NameCleaning::All);
        }
    }
    if (titles.groupMemberTit) {
        if (const auto afterLabel = piece(*titles.groupMemberTit, "群成员人数: ", 1)) {
            if (const auto count = piece(*afterLabel, "/", 0)) {
                fields.memberCount = *count;
            }
        }
    }
    return fields;
}

std::optional<double> parseNumber(std::string_view text) {
    text = withoutBlanks(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        return i - from;
    };
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    std::size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // std::stod throws on a number beyond the range of a double; strtod gives infinity instead.
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (std::isinf(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> memberCountShown(std::string_view bodyText) {
    constexpr std::string_view kLabel = "群成员人数";
    const auto at = bodyText.find(kLabel);
    const std::size_t position = at == std::string_view::npos ? 0 : characterPosition(bodyText, at);
    std::string_view count = middle(bodyText, position + 7, 20);
    count = count.substr(0, count.find('/'));
    const auto number = parseNumber(count);
    if (!number) {
        return std::nullopt;
    }
    // Whole numbers are taken the way the original conversion did: halves to the even neighbour.
    const double rounded = std::nearbyint(*number);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

bool isGroupNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

GroupNumberList readGroupNumberList(std::string_view list) {
    GroupNumberList read;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view number = list.substr(0, comma);
        if (!isGroupNumber(number)) {
            read.notANumber = std::string(number);
            return read;
        }
        if (std::find(read.numbers.begin(), read.numbers.end(), number) == read.numbers.end()) {
            read.numbers.emplace_back(number);
        }
        if (comma == std::string_view::npos) {
            return read;
        }
        list = list.substr(comma + 1);
    }
}
