/*
 * Feeds whole file texts to EmailMerge and checks the joined text and its two counts: distinct
 * lines kept and repeats dropped. Lines are compared byte for byte, and one EmailMerge carries
 * what it has seen from file to file. A large input checks that order survives many lines, and the
 * last test covers the callback through which a caller can stop a merge.
 */
#include "tools/EmailMerge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Merged {
    std::string text;
    int merged;
    int removed;
};

// All files go into one EmailMerge in the order given, so a repeat is found across files as well
// as within one.
Merged mergeAll(const std::vector<std::string>& files) {
    EmailMerge merge;
    for (const std::string& file : files) {
        merge.add(file);
    }
    return {merge.text(), merge.mergedCount(), merge.removedCount()};
}

TEST(EmailMerge, KeepsEachDistinctLineOnceAtItsFirstPlace) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::string text;
        int merged;
        int removed;
    } cases[] = {
        {"same address in two files",
         {"a@qq.com\r\nb@qq.com\r\n\r\n", "c@qq.com\r\nb@qq.com\r\n\r\n"},
         "a@qq.com\r\nb@qq.com\r\nc@qq.com\r\n",
         3,
         1},
        {"three times gives two repeats",
         {"x@qq.com\r\n", "x@qq.com\r\ny@qq.com\r\n", "x@qq.com\r\n"},
         "x@qq.com\r\ny@qq.com\r\n",
         2,
         2},
        {"case and a trailing blank count",
         {"A@qq.com\r\n", "a@qq.com\r\na@qq.com \r\n\ta@qq.com\r\n"},
         "A@qq.com\r\na@qq.com\r\na@qq.com \r\n\ta@qq.com\r\n",
         4,
         0},
        {"empty lines and empty files take no part",
         {"\r\n\r\n", "", "a\r\n\r\n\r\na\r\n"},
         "a\r\n",
         1,
         1},
        {"a line of blanks is not empty", {"  \r\n\r\n  \r\n"}, "  \r\n", 1, 1},
        {"a lone CR ends a line, a lone LF does not",
         {"a\rb\r\n", "c\nd\r\nc\r\n"},
         "a\r\nb\r\nc\nd\r\nc\r\n",
         4,
         0},
        {"the same line after CR LF, a lone CR and at the end",
         {"x\r\n", "x\r", "x"},
         "x\r\n",
         1,
         2},
        {"GBK text is compared character for character",
         {"\xC4\xE3\xBA\xC3\r\n\xC4\xE3\r\n", "\xC4\xE3\xBA\xC3\r\n\xBA\xC3\r\n"},
         "\xC4\xE3\xBA\xC3\r\n\xC4\xE3\r\n\xBA\xC3\r\n",
         3,
         1},
        {"nothing at all gives an empty file", {"", "\r\n"}, "", 0, 0},
    };
    // Empty lines enter neither count. Each kept line is written with CR LF whatever ended it, so
    // "x" ended by CR LF, by a lone CR and by the end of the file gives one line and two repeats.
    for (const auto& c : cases) {
        const Merged result = mergeAll(c.files);
        EXPECT_EQ(result.text, c.text) << c.what;
        EXPECT_EQ(result.merged, c.merged) << c.what;
        EXPECT_EQ(result.removed, c.removed) << c.what;
    }
}

TEST(EmailMerge, ManyLinesKeepTheirOrderWhileTheTableGrows) {
    std::string file;
    std::string expected;
    constexpr int kDistinct = 7000;
    constexpr int kLines = 25000;
    for (int i = 0; i < kLines; ++i) {
        // 7919 and 7000 share no factor, so the first 7000 numbers are all different and out of
        // order (0, 919, 1838), and then the same sequence repeats. The largest product, about 198
        // million, fits in an int.
        const std::string line = std::to_string((i * 7919) % kDistinct) + "@qq.com\r\n";
        file += line;
        if (i < kDistinct) {
            expected += line;
        }
    }
    const Merged result = mergeAll({file});
    EXPECT_EQ(result.text, expected);
    EXPECT_EQ(result.merged, kDistinct);
    // Of 25000 lines, 7000 are kept and 18000 are repeats.
    EXPECT_EQ(result.removed, kLines - kDistinct);
}

TEST(EmailMerge, PausesEverySoManyLinesAndStopsWhenThePauseSaysSo) {
    std::string file;
    for (std::size_t i = 0; i < 3 * EmailMerge::kLinesPerPause + 10; ++i) {
        file += std::to_string(i) + "\r\n";
    }
    int pauses = 0;
    EmailMerge goingOn;
    // The comma expression counts the call and then returns true, which lets the merge go on. The
    // ten lines after the third pause are too few for a fourth.
    EXPECT_TRUE(goingOn.add(file, [&] { return ++pauses, true; }));
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(goingOn.mergedCount(), static_cast<int>(3 * EmailMerge::kLinesPerPause + 10));

    EmailMerge stopped;
    EXPECT_FALSE(stopped.add(file, [] { return false; }));
    // The lines read before the refused pause stay merged. All lines differ, so the merged count
    // equals the number of lines read.
    EXPECT_EQ(stopped.mergedCount(), static_cast<int>(EmailMerge::kLinesPerPause));
}

}  // namespace
