/*
 * Checks the conversion between UTF-8 and GBK, the splitting of text into lines, and the reading,
 * writing and replacing of GBK files. Small tables state the rules for single characters and
 * bytes, digests cover whole ranges at once, and on Windows the fixture files are also compared
 * with the system's own conversion. The file tests work in a TempFolder and look at the raw bytes,
 * so a mistake in encoding cannot be hidden by an equal mistake in decoding.
 */
#include "platform/AnsiText.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "ErrorOf.h"
#include "TempFolder.h"
#include "platform/Utf8Text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// FNV-1a: a long conversion compared with the one the Linux build gives, in one number.
std::uint64_t digestOf(std::string_view bytes) {
    std::uint64_t digest = 14695981039346656037u;
    for (const char byte : bytes) {
        // Without the cast a byte such as 0xC8 would be sign-extended where char is signed, and
        // the digest would differ between platforms. The product is meant to wrap at 64 bits.
        digest = (digest ^ static_cast<unsigned char>(byte)) * 1099511628211u;
    }
    return digest;
}

TEST(AnsiTextEncoding, ChineseTextRoundTripsThroughGbk) {
    const std::string text = "测试群(12345)成员QQ邮箱.txt，「全角」·—～";
    const std::string gbk = encodeAnsi(text);
    EXPECT_EQ(encodeAnsi("群"), "\xC8\xBA");
    // The three Chinese characters before the bracket take two bytes each in GBK, so it stands at
    // 6; in UTF-8 it would be at 9.
    EXPECT_EQ(gbk.find("(12345)"), 6u);
    EXPECT_EQ(decodeAnsi(gbk), text);
}

TEST(AnsiTextEncoding, LongTextRoundTripsAcrossConversionChunks) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        // Both pieces are four bytes of UTF-8, which makes 20000 bytes in all. The emoji, which
        // GBK lacks, comes at i = 0, 997, 1994 and so on, six times, so the replacements are
        // spread over the text.
        text += i % 997 == 0 ? "😀" : "群a";
    }
    std::string expected = text;
    for (std::size_t at = expected.find("😀"); at != std::string::npos;
         at = expected.find("😀", at)) {
        // Four is the UTF-8 length of the emoji. The search can go on from the same place, since a
        // "?" now stands there.
        expected.replace(at, 4, "?");
    }
    EXPECT_EQ(decodeAnsi(encodeAnsi(text)), expected);
}

TEST(AnsiTextEncoding, WhatGbkCannotHoldBecomesQuestionMarks) {
    const struct {
        std::string utf8;
        std::string gbk;
    } cases[] = {
        {"a😀b", "a?b"},
        {"한글", "??"},
        {"群한", "\xC8\xBA?"},
        {"x\xFFy", "x?y"},
        {"\xE4\xB8", "??"},       // a character cut off at the end
        {"\xED\xA0\x80", "???"},  // an encoded surrogate is no character
        {"\xC0\xAF", "??"},       // an overlong "/"
        // The flag of Scotland: a flag and the tag characters g, b, s, c, t and the cancel tag,
        // which iconv alone would drop.
        {"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0"
         "\x81\xB4\xF3\xA0\x81\xBF",
         "???????"},
        {"a\xF3\xA0\x80\x81.", "a?."},  // the first tag character
        {"\xF3\xA0\x81", "???"},        // a tag character cut off at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAnsi(c.utf8), c.gbk) << c.utf8;
    }
}

// A space that GBK lacks must become a plain space, not "?", so that names stay readable. The
// ideographic space has its own GBK code and keeps it; the zero-width space and the line separator
// are not treated as spaces.
TEST(AnsiTextEncoding, SpacesGbkLacksBecomePlainSpaces) {
    const struct {
        const char* what;
        std::string utf8;
        std::string gbk;
    } cases[] = {
        {"no-break space, as the page gives &nbsp;", "Tom\u00A0Lee", "Tom Lee"},
        {"ogham space mark", "a\u1680b", "a b"},
        {"en quad", "a\u2000b", "a b"},
        {"em space", "a\u2003b", "a b"},
        {"thin space", "a\u2009b", "a b"},
        {"hair space", "a\u200Ab", "a b"},
        {"narrow no-break space", "a\u202Fb", "a b"},
        {"medium mathematical space", "a\u205Fb", "a b"},
        {"ideographic space, which GBK holds", "a\u3000b",
         "a\xA1\xA1"
         "b"},
        {"zero-width space is no space", "a\u200Bb", "a?b"},
        {"line separator is no space", "a\u2028b", "a?b"},
        {"several in a row", "\u00A0\u00A0群\u2002", "  \xC8\xBA "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAnsi(c.utf8), c.gbk) << c.what;
    }
}

TEST(AnsiTextEncoding, UndecodableBytesBecomeQuestionMarks) {
    // The first literal is written in two pieces because b is a hex digit and would otherwise be
    // read as part of the \xFF escape.
    const struct {
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {"a\xFF"
         "b",
         "a?b"},
        {"\xC8\xBA\x81", "群?"},  // a lead byte with nothing after it
        {"\x81\x30", "?0"},       // a lead byte whose follower is plain ASCII
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeAnsi(c.gbk), c.utf8);
    }
}

// Both systems give the same bytes for every character of the Basic Multilingual Plane and the
// same text for every pair of bytes: the numbers are those of the Linux build (glibc's GBK).
TEST(AnsiTextEncoding, EveryCharacterAndEveryBytePairConvertAsOnLinux) {
    std::string characters;
    // Starts at 1 and skips the surrogates, which are not characters: 65535 - 2048 = 63487
    // characters are converted.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF) {
            appendUtf8(characters, c);
            characters += '|';
        }
    }
    std::string pairs;
    // All 128 × 256 = 32768 pairs with a high first byte are tried, including those that are no
    // GBK character, so the handling of bad bytes is compared too.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += '|';
        }
    }
    // A digest only tells that some byte differs, not which one; to find it, the converted texts
    // of both systems have to be compared.
    EXPECT_EQ(digestOf(encodeAnsi(characters)), 597923541595924864u);
    EXPECT_EQ(digestOf(decodeAnsi(pairs)), 12455597139991264449u);
}

#ifdef _WIN32
std::string systemUtf8FromGbk(std::string_view gbk) {
    const int size = static_cast<int>(gbk.size());
    // A GBK byte yields at most one UTF-16 unit, so the input size is room enough; the returned
    // count then cuts the string to its real length.
    std::wstring wide(gbk.size(), L'\0');
    wide.resize(
        static_cast<std::size_t>(MultiByteToWideChar(936, 0, gbk.data(), size, wide.data(), size)));
    const int wideSize = static_cast<int>(wide.size());
    // One UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair needs four for its
    // two units.
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(static_cast<std::size_t>(WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), wideSize, utf8.data(), wideSize * 3, nullptr, nullptr)));
    return utf8;
}

// The names, cards and addresses of the result fixtures, read by Windows' own code page 936,
// are what decodeAnsi reads, and encodeAnsi gives back the fixtures' bytes.
TEST(AnsiTextEncoding, FixtureNamesRoundTripThroughWindowsCodePage936) {
    int files = 0;
    int withChinese = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(ORVANTA_FIXTURES) / "results")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = readBytes(entry.path());
        const std::string text = decodeAnsi(bytes);
        withChinese += text.find("\xE5\xBC\xA0") != std::string::npos ? 1 : 0;  // 张
        EXPECT_EQ(text, systemUtf8FromGbk(bytes));
        EXPECT_EQ(encodeAnsi(text), bytes);
    }
    // These lower bounds keep the test from passing when the fixture folder holds too few files or
    // none with the expected Chinese text.
    EXPECT_GE(files, 10);
    EXPECT_GE(withChinese, 6);
}
#endif

// A line end closes a line and does not open another: "a\r\n" is one line, and only a second CR LF
// adds an empty one. An LF without a CR before it belongs to the line, as in "a\n\r\nb", whose
// first line is "a\n".
TEST(AnsiTextLines, SplitsAtCrLfAndLoneCrButNotLoneLf) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a\nb"}},
        {"a\n", {"a\n"}},
        {"a\r\rb\r\n", {"a", "", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\r\nb", {"a\n", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(AnsiTextFiles, WriteStoresExactGbkBytesAndReadDecodesThem) {
    TempFolder temp;
    const fs::path file = temp.path() / "list.txt";
    ASSERT_TRUE(writeAnsiFile(file, "群|1\r\n"));
    EXPECT_EQ(readBytes(file), "\xC8\xBA|1\r\n");
    // The second text is shorter than the first, which shows that writing discards the old
    // content.
    ASSERT_TRUE(writeAnsiFile(file, "x"));
    EXPECT_EQ(readBytes(file), "x");
    writeBytes(file, "\xC8\xBA\r\n\xFF");
    EXPECT_EQ(readAnsiFile(file), "群\r\n?");
}

TEST(AnsiTextFiles, ReadAndWriteFailWhereNoFileCanBe) {
    TempFolder temp;
    EXPECT_EQ(readAnsiFile(temp.path() / "missing.txt"), std::nullopt);
    // A folder must give no text at all, not an empty one, so callers can tell it from an empty
    // file.
    EXPECT_EQ(readAnsiFile(temp.path()), std::nullopt);
    EXPECT_FALSE(writeAnsiFile(temp.path() / "no-folder" / "a.txt", "a"));
    EXPECT_FALSE(writeAnsiFile(temp.path(), "a"));
}

TEST(AnsiTextFiles, AtomicReplaceSwapsContentAndLeavesNoOtherFile) {
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    ASSERT_EQ(errorOf(replaceAnsiFile(file, "群|1|2\r\n")), std::error_code());
    EXPECT_EQ(readBytes(file), "\xC8\xBA|1|2\r\n");
    // The old content is longer than the new, so a leftover tail would show.
    writeBytes(file, "old content that is longer than the new");
    ASSERT_EQ(errorOf(replaceAnsiFile(file, "")), std::error_code());
    EXPECT_EQ(readBytes(file), "");
    // Any temporary file left by the replacement would appear in this listing.
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});
}

TEST(AnsiTextFiles, FailedAtomicReplaceLeavesTargetAndFolderAsTheyWere) {
    TempFolder temp;
    const fs::path target = temp.path() / "Wodequn.txt";
    // A folder that holds a file stands where the target should be, so the replacement has to
    // fail; the checks below show that it neither removed the folder nor left a file beside it.
    fs::create_directory(target);
    writeBytes(target / "inside.txt", "kept");

    EXPECT_EQ(errorOf(replaceAnsiFile(target, "new")), std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readBytes(target / "inside.txt"), "kept");
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"Wodequn.txt"});

    EXPECT_EQ(errorOf(replaceAnsiFile(temp.path() / "no-folder" / "Wodequn.txt", "new")),
              std::errc::no_such_file_or_directory);
    // A missing parent folder is an error for the caller and is not created on the way.
    EXPECT_FALSE(fs::exists(temp.path() / "no-folder"));
}

}  // namespace
