// The GBK text-file module: whatever bytes a file holds, and whatever text is written.

#include "FuzzSupport.h"
#include "platform/AnsiText.h"

namespace {

// The length of the UTF-8 character at the start of s, or 1 for a byte that starts none.
std::size_t unitLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return s.size() >= length && fuzz::isValidUtf8(s.substr(0, length)) ? length : 1;
}

// The Unicode space characters GBK lacks, which are written as a plain space: U+00A0, U+1680,
// U+2000 to U+200A, U+202F and U+205F.
bool isSpaceGbkLacks(std::string_view unit) {
    static const std::string_view kSpaces[] = {"\u00A0", "\u1680", "\u2000", "\u2001", "\u2002",
                                               "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
                                               "\u2008", "\u2009", "\u200A", "\u202F", "\u205F"};
    for (const std::string_view space : kSpaces) {
        if (unit == space) {
            return true;
        }
    }
    return false;
}

void checkDecoding(std::string_view bytes) {
    const std::string text = decodeAnsi(bytes);
    FUZZ_CHECK(fuzz::isValidUtf8(text));
    // CR and LF never occur inside a GBK character, so decoding keeps every line end.
    FUZZ_CHECK(fuzz::countOf(text, '\r') == fuzz::countOf(bytes, '\r'));
    FUZZ_CHECK(fuzz::countOf(text, '\n') == fuzz::countOf(bytes, '\n'));
    // Text that came out of GBK is text GBK can hold.
    FUZZ_CHECK(decodeAnsi(encodeAnsi(text)) == text);
}

void checkEncoding(std::string_view text) {
    const std::string bytes = encodeAnsi(text);
    FUZZ_CHECK(fuzz::countOf(bytes, '\r') == fuzz::countOf(text, '\r'));
    FUZZ_CHECK(fuzz::countOf(bytes, '\n') == fuzz::countOf(text, '\n'));
    // Character by character: one GBK can hold comes back unchanged, a space it lacks as a plain
    // space, any other as one "?".
    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view unit = text.substr(i, unitLength(text.substr(i)));
        const std::string back = decodeAnsi(encodeAnsi(unit));
        FUZZ_CHECK(isSpaceGbkLacks(unit) ? back == " " : back == unit || back == "?");
        expected += back;
        i += unit.size();
    }
    FUZZ_CHECK(decodeAnsi(bytes) == expected);
}

void checkLines(std::string_view text) {
    const std::vector<std::string> lines = splitLines(text);
    const std::vector<std::string_view> expected = fuzz::textFileLines(text);
    FUZZ_CHECK(lines.size() == expected.size());
    for (std::size_t i = 0; i < lines.size() && i < expected.size(); ++i) {
        FUZZ_CHECK(lines[i] == expected[i]);
        FUZZ_CHECK(lines[i].find('\r') == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    checkDecoding(input);
    checkEncoding(input);
    checkLines(input);
    return 0;
}
