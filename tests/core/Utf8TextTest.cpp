#include "platform/Utf8Text.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, WellFormedSequencesAreWalkedWholeAndEveryOtherByteAlone) {
    const struct {
        std::string text;
        std::size_t length;
        char32_t point;
    } cases[] = {
        {"a群", 1, U'a'},
        {"群a", 3, U'群'},
        {"\xC2\xA0", 2, 0xA0},
        {"😀", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},  // the last code point
        {"\xF4\x90\x80\x80", 1, 0xF4},      // past the last code point
        {"\xC0\xAF", 1, 0xC0},              // an overlong "/"
        {"\xE0\x9F\xBF", 1, 0xE0},          // an overlong three-byte form
        {"\xED\xA0\x80", 1, 0xED},          // an encoded surrogate
        {"\xE4\xB8", 1, 0xE4},              // cut off at the end
        {"\x80", 1, 0x80},                  // a stray continuation byte
        {"\xFF", 1, 0xFF},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(utf8SequenceLength(c.text), c.length);
        EXPECT_EQ(static_cast<std::uint32_t>(utf8CodePoint(c.text)),
                  static_cast<std::uint32_t>(c.point));
        if (c.length > 1) {
            std::string written;
            appendUtf8(written, c.point);
            EXPECT_EQ(written, c.text.substr(0, c.length));
        }
    }
}

TEST(Utf8Text, CountsAndCutsByLeadBytes) {
    const struct {
        std::string text;
        std::size_t characters;
        std::size_t count;
        std::string prefix;
    } cases[] = {
        {"", 0, 3, ""},
        {"abc", 3, 0, ""},
        {"abc", 3, 2, "ab"},
        {"群成员人数", 5, 2, "群成"},
        {"a😀b", 3, 2, "a😀"},
        {"ab", 2, 5, "ab"},
        // Bytes that continue a sequence belong to the character before them, even when no lead
        // byte came first.
        {"\x80\x80"
         "a",
         1, 0, "\x80\x80"},
        {"a\x80\x80"
         "b",
         2, 1, "a\x80\x80"},
        {"\xE4\xB8"
         "a",
         2, 1, "\xE4\xB8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(countUtf8Characters(c.text), c.characters);
        EXPECT_EQ(std::string(c.text.substr(0, utf8PrefixLength(c.text, c.count))), c.prefix);
    }
}

}  // namespace
