#include "program/GroupListFile.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/AnsiText.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// Adds the lines in order to one set of lists, so a short line shifts the positions of whatever
// follows it.
GroupLists loadLines(const Texts& lines) {
    GroupLists lists;
    for (const std::string& line : lines) {
        appendGroupListLine(lists, line);
    }
    return lists;
}

// A piece that is absent adds nothing, while an empty piece adds an empty string: "" leaves all
// three lists empty, but "|" adds an empty name and an empty number. Pieces after the third are
// ignored, and spaces are kept.
TEST(GroupListLine, EachPieceFeedsItsOwnList) {
    const struct {
        std::string line;
        Texts names, numbers, counts;
    } cases[] = {
        {"群|123|45", {"群"}, {"123"}, {"45"}},
        {"only name", {"only name"}, {}, {}},
        {"a|1", {"a"}, {"1"}, {}},
        {"a|1|2|extra|more", {"a"}, {"1"}, {"2"}},
        {"", {}, {}, {}},
        {"|", {""}, {""}, {}},
        {"|123|", {""}, {"123"}, {""}},
        {"||", {""}, {""}, {""}},
        {" a | 1 | 2 ", {" a "}, {" 1 "}, {" 2 "}},
    };
    for (const auto& c : cases) {
        const GroupLists lists = loadLines({c.line});
        EXPECT_EQ(lists.names, c.names) << c.line;
        EXPECT_EQ(lists.numbers, c.numbers) << c.line;
        EXPECT_EQ(lists.counts, c.counts) << c.line;
    }
}

// "b" brings no number, so the 3 and 30 of the next line land at position 1, beside b. With two
// numbers there are two lines, and the name c is not written.
TEST(GroupListLine, ShortLinesLeaveTheListsUnevenAndSavePairsByPosition) {
    const GroupLists lists = loadLines({"a|1|10", "b", "c|3|30"});
    EXPECT_EQ(lists.names, (Texts{"a", "b", "c"}));
    EXPECT_EQ(lists.numbers, (Texts{"1", "3"}));
    EXPECT_EQ(lists.counts, (Texts{"10", "30"}));
    EXPECT_EQ(formatGroupList(lists), "a|1|10\r\nb|3|30\r\n");
}

// Names and counts missing at a number's position are written as empty, and surplus ones are
// dropped. With one name, two numbers and three counts, the second line is "|2|20" and the count
// 30 disappears.
TEST(GroupListFormat, OneLinePerGroupNumber) {
    const struct {
        GroupLists lists;
        std::string text;
    } cases[] = {
        {{{}, {}, {}}, ""},
        {{{"a", "b"}, {}, {"1", "2"}}, ""},
        {{{}, {"123"}, {}}, "|123|\r\n"},
        {{{"a"}, {"1", "2"}, {"10", "20", "30"}}, "a|1|10\r\n|2|20\r\n"},
        {{{"a", "b", "c"}, {"1"}, {}}, "a|1|\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGroupList(c.lists), c.text);
    }
}

// Loading adds a separator only if the folder does not end in one, and atDriveRoot is expected
// true for the two that do. Saving adds one regardless, so "E:\" gives two in a row.
TEST(GroupListPaths, LoadAndSavePathsAtFoldersAndRoots) {
    const struct {
        std::string_view folder;
        char separator;
        std::string loadPath;
        bool atDriveRoot;
        std::string savePath;
    } cases[] = {
        {"C:\\Orvanta", '\\', "C:\\Orvanta\\Wodequn.txt", false, "C:\\Orvanta\\Wodequn.txt"},
        {"E:\\", '\\', "E:\\Wodequn.txt", true, "E:\\\\Wodequn.txt"},
        {"/opt/orvanta", '/', "/opt/orvanta/Wodequn.txt", false, "/opt/orvanta/Wodequn.txt"},
        {"/", '/', "/Wodequn.txt", true, "//Wodequn.txt"},
    };
    for (const auto& c : cases) {
        const GroupListLocation location = groupListLoadPath(c.folder, c.separator);
        EXPECT_EQ(location.path, c.loadPath);
        EXPECT_EQ(location.atDriveRoot, c.atDriveRoot) << c.folder;
        EXPECT_EQ(groupListSavePath(c.folder, c.separator), c.savePath);
    }
}

// Only CR LF ends a line: a lone LF stays inside the text, a blank line gives an empty entry, and
// a final CR LF adds none.
TEST(GroupListFile, ReadsLinesOfTheFileAsWritten) {
    const struct {
        std::string bytes;
        Texts lines;
    } cases[] = {
        {"\xC8\xBA|1|2\r\nb|3|4\r\n", {"群|1|2", "b|3|4"}},
        {"a|1|2\r\nb|3|4", {"a|1|2", "b|3|4"}},
        {"a|1|2\nb|3|4\n", {"a|1|2\nb|3|4\n"}},
        {"a|1|2\r\n\r\nb|3|4\r\n", {"a|1|2", "", "b|3|4"}},
        {"", {}},
    };
    TempFolder temp;
    const fs::path file = temp.path() / "Wodequn.txt";
    for (const auto& c : cases) {
        writeBytes(file, c.bytes);
        // An empty optional never equals a Texts value, so the empty-file row also proves that the
        // file was read and gave an empty list.
        EXPECT_EQ(readGroupListLines(file.string()), c.lines);
    }
}

// Split at the bars, the text gives a, 1, "2\nb", 3 and "4\n". The first three fill the lists and
// the others are ignored.
TEST(GroupListFile, LfOnlyFileLoadsAsOneGroup) {
    const GroupLists lists = loadLines({"a|1|2\nb|3|4\n"});
    EXPECT_EQ(lists.names, Texts{"a"});
    EXPECT_EQ(lists.numbers, Texts{"1"});
    EXPECT_EQ(lists.counts, Texts{"2\nb"});
}

// A missing file gives nullopt, which callers can tell from the empty list of an empty file.
TEST(GroupListFile, MissingFileReadsAsNothing) {
    TempFolder temp;
    EXPECT_EQ(readGroupListLines((temp.path() / "Wodequn.txt").string()), std::nullopt);
}

TEST(GroupListFile, LoadThenSaveWritesTheSameBytes) {
    TempFolder temp;
    const std::string path = groupListSavePath(temp.str(), '/');
    // Every line has both bars, so the lists stay the same length and pair up again unchanged,
    // even for the group with an empty name and count.
    const std::string original = encodeAnsi(
        "测试群|12345|300\r\n"
        "|678|\r\n"
        "读书会 \"甲\"|90123|1\r\n");
    writeBytes(path, original);

    const auto lines = readGroupListLines(groupListLoadPath(temp.str(), '/').path);
    ASSERT_TRUE(lines.has_value());
    ASSERT_TRUE(saveGroupList(path, loadLines(*lines)));

    EXPECT_EQ(readBytes(path), original);
}

// No numbers means no lines, whatever the other lists hold. The old content must go, yet the file
// itself stays with zero bytes.
TEST(GroupListFile, EmptyNumberListSavesAnEmptyFile) {
    TempFolder temp;
    const std::string path = (temp.path() / "Wodequn.txt").string();
    writeBytes(path, "old|1|2\r\n");
    ASSERT_TRUE(saveGroupList(path, {{"a", "b"}, {}, {"1"}}));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

// The trailing slash makes the temporary folder look like a root, so the save path holds "//" and
// the load path "/". The system takes both as the same file.
TEST(GroupListFile, DoubledSeparatorAtARootStillNamesTheFileThere) {
    TempFolder temp;
    const std::string root = temp.str() + "/";
    ASSERT_TRUE(saveGroupList(groupListSavePath(root, '/'), {{"群"}, {"1"}, {"2"}}));
    EXPECT_EQ(readBytes(temp.path() / "Wodequn.txt"), "\xC8\xBA|1|2\r\n");
    EXPECT_EQ(readGroupListLines(groupListLoadPath(root, '/').path), Texts{"群|1|2"});
}

// A folder at the path cannot be written as a file, so the save must report false and leave the
// folder there.
TEST(GroupListFile, SaveFailureLeavesWhatStandsAtThePath) {
    TempFolder temp;
    const fs::path blocker = temp.path() / "Wodequn.txt";
    fs::create_directory(blocker);
    EXPECT_FALSE(saveGroupList(blocker.string(), {{"a"}, {"1"}, {"2"}}));
    EXPECT_TRUE(fs::is_directory(blocker));
}

#ifdef _WIN32
// Symbolic links need a privilege on Windows that ordinary users lack; the link anyone can make
// there is a hard link, and the list saved under one name is the list under the other.
TEST(GroupListFile, SaveWritesThroughAHardLinkedList) {
    TempFolder temp;
    const fs::path kept = temp.path() / "groups.txt";
    writeBytes(kept, "old|1|2\r\n");
    const fs::path link = temp.path() / "Wodequn.txt";
    fs::create_hard_link(kept, link);

    ASSERT_TRUE(saveGroupList(temp.str() + "\\Wodequn.txt", {{"群"}, {"123"}, {"45"}}));

    // Reading through the other name shows that the shared file was rewritten; a rename over the
    // link would have left the old list here.
    EXPECT_EQ(readBytes(kept), "\xC8\xBA|123|45\r\n");
    EXPECT_TRUE(fs::equivalent(kept, link));
}
#else
// The link leads to another folder, so the save has to reach the target instead of putting a plain
// file where the link stood. Owner-only permissions differ from the usual default for new files,
// which makes a lost mode visible.
TEST(GroupListFile, SaveWritesThroughALinkedListAndKeepsItsPermissions) {
    TempFolder temp;
    const fs::path kept = temp.path() / "synced" / "groups.txt";
    fs::create_directory(kept.parent_path());
    writeBytes(kept, "old|1|2\r\n");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = temp.path() / "Wodequn.txt";
    fs::create_symlink(kept, link);

    ASSERT_TRUE(saveGroupList(link.string(), {{"群"}, {"123"}, {"45"}}));

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(kept), "\xC8\xBA|123|45\r\n");
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

}  // namespace
