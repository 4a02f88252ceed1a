#include "results/RunResults.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

// Row i carries the number 10000 + i, so the expected file bytes can be written out in full: three
// members give 10001 to 10003.
MemberTable membersNumbered(int count) {
    MemberTable table;
    for (int i = 1; i <= count; ++i) {
        table.rows.push_back({"名" + std::to_string(i), "", std::to_string(10000 + i)});
    }
    return table;
}

}  // namespace

class RunResultsTest : public ::testing::Test {
protected:
    RunResultsTest() { createResultFolders(app_.str()); }

    fs::path address() const {
        const ResultTarget& t = request_.target;
        return pathFromUtf8(
            resultPath(t.appFolder, FileRole::Address, t.form, t.groupName, t.groupNumber));
    }

    TempFolder app_;
    // Built from app_, which must stay declared above it: members are initialised in the order of
    // their declaration.
    RunRequest request_{{app_.str(), NameForm::GroupNamed, "测试群", "12345"}, ScanVariant::Record};
};

TEST_F(RunResultsTest, ACompleteReadReplacesTheGroupsFiles) {
    ASSERT_FALSE(writeRunResults(request_, membersNumbered(5), 5, false, "@qq.com").cutShort);
    const RunOutcome outcome = writeRunResults(request_, membersNumbered(3), 3, false, "@qq.com");
    // A group that now has fewer members than its earlier files is no cut-short read.
    EXPECT_FALSE(outcome.cutShort);
    EXPECT_EQ(outcome.rowsRead, 3);
    // One CRLF ends each address and one more ends the file: 3 lines of 14 bytes plus 2 make 44.
    EXPECT_EQ(readBytes(address()), "10001@qq.com\r\n10002@qq.com\r\n10003@qq.com\r\n\r\n");
}

TEST_F(RunResultsTest, ACutShortReadNeverReplacesEarlierFiles) {
    writeRunResults(request_, membersNumbered(5), 5, false, "@qq.com");
    const std::string earlier = readBytes(address());

    // Two rows against a shown count of 5 make the read cut short, so the file of five addresses
    // stays.
    const RunOutcome outcome = writeRunResults(request_, membersNumbered(2), 5, false, "@qq.com");
    EXPECT_TRUE(outcome.cutShort);
    EXPECT_TRUE(outcome.earlierKept);
    EXPECT_EQ(outcome.rowsRead, 2);
    EXPECT_EQ(outcome.membersShown, 5);
    EXPECT_EQ(readBytes(address()), earlier);
}

// With no earlier files to keep, the partial rows are written, yet the outcome still says cut
// short.
TEST_F(RunResultsTest, ACutShortReadOfAGroupWithoutFilesWritesWhatWasRead) {
    const RunOutcome outcome = writeRunResults(request_, membersNumbered(2), 5, false, "@qq.com");
    EXPECT_TRUE(outcome.cutShort);
    EXPECT_FALSE(outcome.earlierKept);
    EXPECT_EQ(readBytes(address()), "10001@qq.com\r\n10002@qq.com\r\n\r\n");
}

TEST_F(RunResultsTest, AFailedReadIsCutShortWhateverItsCount) {
    writeRunResults(request_, membersNumbered(5), 5, false, "@qq.com");
    const std::string earlier = readBytes(address());
    const RunOutcome outcome =
        writeRunResults(request_, MemberTable{}, std::nullopt, true, "@qq.com");
    EXPECT_TRUE(outcome.cutShort);
    EXPECT_TRUE(outcome.earlierKept);
    EXPECT_EQ(readBytes(address()), earlier);
}

// A group has at least its owner: no member row means the list had not loaded, even where the
// page showed no count or a count of 0 (the count of a page caught between two groups).
TEST_F(RunResultsTest, AReadWithoutAnyMemberIsCutShortWhateverTheCount) {
    writeRunResults(request_, membersNumbered(5), 5, false, "@qq.com");
    const std::string earlier = readBytes(address());
    for (const std::optional<int> shown : {std::optional<int>{}, std::optional<int>{0}}) {
        MemberTable headingsOnly;
        // A row without a number is in the table but is no member, so rowsRead stays 0.
        headingsOnly.rows.push_back({"", "", std::nullopt});
        const RunOutcome outcome = writeRunResults(request_, headingsOnly, shown, false, "@qq.com");
        EXPECT_TRUE(outcome.cutShort);
        EXPECT_TRUE(outcome.earlierKept);
        EXPECT_EQ(outcome.rowsRead, 0);
        EXPECT_EQ(readBytes(address()), earlier);
    }
}

// Two rows have no count to fall short of, so they are written as a complete read.
TEST_F(RunResultsTest, AReadWithoutACountIsTakenAsWhole) {
    const RunOutcome outcome =
        writeRunResults(request_, membersNumbered(2), std::nullopt, false, "@qq.com");
    EXPECT_FALSE(outcome.cutShort);
    EXPECT_TRUE(fs::exists(address()));
}
