// The member count: the page's body text, the count box and the strict number reading.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

#include "FuzzSupport.h"
#include "run/RunRules.h"

namespace {

constexpr std::string_view kLabel = "群成员人数: ";

// Within these characters the C library's reading of a number is the strict rule, so it
// serves as the second opinion.
bool usesNumberCharactersOnly(std::string_view text) {
    return text.find_first_not_of(" +-.0123456789eE") == std::string_view::npos;
}

std::optional<double> libraryNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string trimmed(text.substr(first, text.find_last_not_of(' ') - first + 1));
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    if (end != trimmed.c_str() + trimmed.size() || std::isinf(value)) {
        return std::nullopt;
    }
    return value;
}

void checkNumber(std::string_view text) {
    const std::optional<double> number = parseNumber(text);
    if (number) {
        FUZZ_CHECK(std::isfinite(*number));
    }
    if (usesNumberCharactersOnly(text)) {
        const std::optional<double> expected = libraryNumber(text);
        FUZZ_CHECK(number.has_value() == expected.has_value());
        if (number && expected) {
            FUZZ_CHECK(*number == *expected);
        }
    }
}

// The count after the label is the text up to "/", at most twenty characters of it.
void checkCountAfterLabel(std::string_view text) {
    const std::optional<int> shown = memberCountShown(std::string(kLabel) + std::string(text));
    if (text.size() > 20 || text.find('/') != std::string_view::npos ||
        !usesNumberCharactersOnly(text)) {
        return;
    }
    const std::optional<double> number = parseNumber(text);
    if (!number) {
        FUZZ_CHECK(!shown);
        return;
    }
    const double rounded = std::nearbyint(*number);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        FUZZ_CHECK(!shown);
    } else {
        FUZZ_CHECK(shown == static_cast<int>(rounded));
    }
}

}  // namespace

// The first byte is the progress bar's value; the rest is a text and a group number, separated
// by 0x1F.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int barValue = data[0];
    const std::vector<std::string_view> texts =
        fuzz::splitAt(fuzz::bytesOf(data + 1, size - 1), fuzz::kUnitSeparator);
    const std::string_view text = texts[0];
    const std::string_view groupNumber = texts.size() > 1 ? texts[1] : std::string_view();

    checkNumber(text);
    checkCountAfterLabel(text);
    memberCountShown(text);

    const bool passed = progressBoundPassed(text, groupNumber, barValue);
    if (!parseNumber(text)) {
        // A count that is no number never holds the bar back.
        FUZZ_CHECK(passed);
    } else if (groupNumber.empty()) {
        FUZZ_CHECK(!passed);
    }
    return 0;
}
