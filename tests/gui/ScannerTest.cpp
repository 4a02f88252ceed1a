#include <filesystem>

#include "core/WorkbookReader.h"
#include "fakes/CountingDisk.h"
#include "gui/WindowFixture.h"
#include "history/MemberHistory.h"
#include "platform/AnsiText.h"
#include "results/ResultStore.h"
#include "run/RunRules.h"
#include "tools/FileMenuCommands.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kHeadings = {"", "序号", "昵称", "群名片", "QQ号", "入群时间"};
const MemberRows kThreeMembers = {
    MemberCells::fromCells({"", "1", "张三", "三哥", "10001", "2021-03-04"}),
    MemberCells::fromCells({"", "2", "李,四", "", "10002", "2022-05-06 10:20:30"}),
    MemberCells::fromCells({"", "3", " 王五 ", "五。", "10003"}),
};

// 2021-03-04 in the workbook's serial day numbers.
constexpr double k2021March4 = 44259;

}  // namespace

class ScannerTest : public WindowTest {
protected:
    // The page of group 123456, "测试群", with the three members above.
    void openOnGroupPage(const std::string& versionName) {
        open("", versionName);
        showGroup("123456", "3");  // one scroller tick of page wait
        browser.memberRows = kThreeMembers;
        browser.headings = kHeadings;
        clock.advance(100);
    }
    fs::path store(std::string_view folderName) const {
        return folder.path() / std::string(folderName);
    }
};

// The version name picks the variant and the form of the file names.
TEST_F(ScannerTest, VersionNamePicksTheFilesOfARun) {
    const struct {
        const char* version;
        std::vector<std::string> emailFiles;
        std::vector<std::string> cardFiles;
        std::vector<std::string> emailSheets;
    } cases[] = {
        {"Windows XP",
         {"测试群群(123456)成员QQ邮箱.txt"},
         {"测试群群(123456)成员群名片.txt"},
         {"测试群群(123456)成员群名片.xls"}},
        {"Windows 7",
         {"123456群成员QQ邮箱.txt"},
         {"123456群成员群名片(昵称).txt"},
         {"123456群成员群名片(昵称).xls"}},
        {"",
         {"测试群群(123456)成员QQ邮箱.txt"},
         {"测试群群(123456)成员群名片(昵称).txt"},
         {"测试群群(123456)成员群名片(昵称).xls"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        startAfresh();
        openOnGroupPage(c.version);
        form->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));

        EXPECT_EQ(namesIn(store(kEmailFolder)), c.emailFiles);
        EXPECT_EQ(namesIn(store(kCardFolder)), c.cardFiles);
        EXPECT_EQ(namesIn(store(kEmailSheetFolder)), c.emailSheets);
        EXPECT_EQ(namesIn(store(kNumberSheetFolder)), c.emailSheets);
        EXPECT_EQ(readBytes(store(kEmailFolder) / c.emailFiles[0]),
                  "10001@qq.com\r\n10002@qq.com\r\n10003@qq.com\r\n\r\n");
        // The details workbook takes the group-named form in every variant.
        const std::string details = "测试群群(123456)成员详情.xlsx";
        EXPECT_EQ(namesIn(store(kDetailsFolder)), std::vector<std::string>{details});
        const auto book = readWorkbook(store(kDetailsFolder) / details);
        ASSERT_TRUE(book);
        ASSERT_EQ(book->rows.size(), 4u);
        EXPECT_EQ(book->at(0, 5).text, "入群时间");
        EXPECT_EQ(book->at(3, 2).text, "王五");
        EXPECT_EQ(book->at(2, 4).text, "10002");
        EXPECT_EQ(book->at(1, 5).number, k2021March4);
        EXPECT_EQ(dialogs.shown.size(), 1u);
        form->close();
    }
}

// In either variant the bar has run up to its top under "提取进度 " when the report opens, and
// is back at "准备提取 0 %" once it is closed.
TEST_F(ScannerTest, TheReportOpensOverAFullBarAndLeavesItReady) {
    for (const char* version : {"Windows XP", "Windows 8"}) {
        SCOPED_TRACE(version);
        startAfresh();
        openOnGroupPage(version);
        std::string statusAtReport;
        int barAtReport = -1;
        dialogs.whileOpen = [&] {
            statusAtReport = form->statusText();
            barAtReport = bar();
        };
        form->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
        EXPECT_EQ(statusAtReport, "提取进度 100 %");
        EXPECT_EQ(barAtReport, 100);
        EXPECT_EQ(form->statusText(), "准备提取 0 %");
        EXPECT_EQ(bar(), 0);
        form->close();
    }
}

// While the program waits for a group's page, the card folder's sheets are kept up to date
// about once a second, a card file at a time; a folder that has not changed is only read.
TEST_F(ScannerTest, WhileThePageIsNotThereTheCardSheetsAreKeptAboutOnceASecond) {
    open();
    // A card file of an earlier run.
    ASSERT_TRUE(
        writeAnsiFile(store(kCardFolder) / "旧群群(1)成员群名片(昵称).txt", "甲,乙,1。\r\n\r\n"));
    browser.url = kTestMemberPage;
    form->startCommand();  // not logged in: the run waits for the page
    clock.advance(5'000);
    EXPECT_GE(form->cardSheets().passesDone(), 4);
    EXPECT_LE(form->cardSheets().passesDone(), 6);
    // The first pass's sheet became ".xls"; the later ones found it holding their bytes.
    EXPECT_EQ(namesIn(store(kEmailSheetFolder)),
              std::vector<std::string>{"旧群群(1)成员群名片(昵称).xls"});
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::WaitingForGroupPage);

    // A program left waiting writes nothing at all.
    {
        CountingDisk disk;
        clock.advance(5'000);
        EXPECT_EQ(disk.openings(), 0) << disk.opened();
    }

    // Once the run has begun, the sheets are the run's business.
    showGroup("123456", "3");
    browser.memberRows = kThreeMembers;
    clock.advance(100);
    const int passes = form->cardSheets().passesDone();
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    EXPECT_EQ(form->cardSheets().passesDone(), passes);
}

// In the staged variant the bar runs up to its top while the run waits for the group's page, as
// long as the boxes show a group; without a name on the page it stands still.
TEST_F(ScannerTest, StagedVariantRunsTheBarUpWhileItWaitsOnlyForAGroupWithAName) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        startAfresh();
        open("", "Windows XP");
        showGroup("123456", "3");
        if (!named) {
            browser.titles.groupTit = "(123456)";
        }
        clock.advance(100);
        browser.url = std::string(kTestMemberPage) + "#gid=999";  // another group's page
        form->startCommand();
        clock.advance(200);
        EXPECT_EQ(bar(), named ? 100 : 0);
        EXPECT_EQ(form->statusText(), named ? "提取进度 100 %" : "开始提取 0 %");
        form->close();
    }
}

TEST_F(ScannerTest, ClosingWhileTheRowsAreReadWritesNothing) {
    openOnGroupPage("");
    browser.loadedRows = 2;  // the page never looks complete: the wait runs its one tick
    // The first scroll comes at once, as the page holds rows; the scroller's first tick ends
    // the wait, and the rows are asked for then. Their answer is held, and the window closes
    // at the scroller's next tick.
    browser.onScroll = [&](int scroll) {
        if (scroll == 2) {
            browser.answering = FakeBrowser::Answering::Held;
        } else if (scroll == 3) {
            form->close();
        }
    };
    form->startCommand();
    clock.advance(60'000);

    EXPECT_EQ(browser.rowReads, 1);
    browser.answerAllHeld();
    EXPECT_TRUE(dialogs.shown.empty());
    for (std::string_view name :
         {kEmailFolder, kNumberFolder, kCardFolder, kEmailSheetFolder, kNumberSheetFolder}) {
        EXPECT_TRUE(namesIn(store(name)).empty()) << name;
    }
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Closed);
}

TEST_F(ScannerTest, PageWaitEndsOnceThePageHoldsEveryMember) {
    openOnGroupPage("");
    showGroup("123456", "35");
    clock.advance(100);
    MemberRows rows;
    for (int i = 0; i < 35; ++i) {
        rows.push_back({"名" + std::to_string(i), "", std::to_string(20000 + i)});
    }
    browser.memberRows = rows;
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    // The first scroll at once, which brings nothing more, and a count a moment later finds the
    // page complete, before the scroller's first tick: not the four ticks of 35 / 10 + 1.
    EXPECT_EQ(browser.scrolls, 1);
    EXPECT_EQ(form->run().scrollerTicks(), 0);
}

TEST_F(ScannerTest, AWorkbookThatCannotBeWrittenAddsALineToTheReportAndNothingElse) {
    openOnGroupPage("");
    const fs::path inTheWay = store(kDetailsFolder) / "测试群群(123456)成员详情.xlsx";
    fs::create_directory(inTheWay);
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              completionReport(folder.str(), "3") +
                  "\r成员详情工作簿(Excel)未能写入：同名的文件夹占着它的位置。");
    EXPECT_EQ(readBytes(store(kEmailFolder) / "测试群群(123456)成员QQ邮箱.txt"),
              "10001@qq.com\r\n10002@qq.com\r\n10003@qq.com\r\n\r\n");
    EXPECT_EQ(namesIn(store(kEmailSheetFolder)),
              std::vector<std::string>{"测试群群(123456)成员群名片(昵称).xls"});
    EXPECT_TRUE(fs::is_directory(inTheWay));

    // Once the way is clear, the next run's report is the usual one again, with the line of the
    // membership history that a group's second run has.
    fs::remove(inTheWay);
    dialogs.shown.clear();
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));
    const std::string report = dialogs.shown[0].text;
    EXPECT_EQ(report.rfind(completionReport(folder.str(), "3") + "\r与上次（", 0), 0u) << report;
    EXPECT_TRUE(report.ends_with("相比：新加入0人，退出0人，群名片或昵称改变0人。")) << report;
    EXPECT_TRUE(fs::is_regular_file(inTheWay));
}

// A history that cannot be opened is one more line of the report; the run's files are written
// as ever.
TEST_F(ScannerTest, AHistoryThatCannotBeOpenedAddsALineToTheReportAndNothingElse) {
    openOnGroupPage("");
    const fs::path inTheWay = folder.path() / pathFromUtf8(kHistoryFileName);
    fs::create_directory(inTheWay);
    form->startCommand();
    ASSERT_TRUE(clock.advanceUntil([&] { return !dialogs.shown.empty(); }, 60'000));

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              completionReport(folder.str(), "3") + "\r成员历史没有保存：成员历史文件打不开");
    EXPECT_EQ(readBytes(store(kEmailFolder) / "测试群群(123456)成员QQ邮箱.txt"),
              "10001@qq.com\r\n10002@qq.com\r\n10003@qq.com\r\n\r\n");
    EXPECT_TRUE(fs::is_directory(inTheWay));
}

// A group's second run replaces its sheets, in both variants, so the File menu's clean-up of
// text sheets has nothing of the newest run to delete.
TEST_F(ScannerTest, ASecondRunOfTheGroupReplacesItsSheets) {
    const struct {
        const char* version;
        const char* sheet;
        const char* secondEmailSheet;
    } cases[] = {
        {"Windows XP", "测试群群(123456)成员群名片.xls", "新人\t30001@qq.com\r\n\r\n"},
        {"", "测试群群(123456)成员群名片(昵称).xls", "新人\t\t30001@qq.com\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        startAfresh();
        openOnGroupPage(c.version);
        form->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return dialogs.shown.size() == 1; }, 60'000));
        const std::string firstSheet = readBytes(store(kEmailSheetFolder) / c.sheet);

        browser.memberRows = {MemberCells::fromCells({"", "1", "新人", "", "30001"})};
        showGroup("123456", "1");
        clock.advance(100);
        form->startCommand();
        ASSERT_TRUE(clock.advanceUntil([&] { return dialogs.shown.size() == 2; }, 60'000));

        for (std::string_view sheets : {kEmailSheetFolder, kNumberSheetFolder}) {
            EXPECT_EQ(namesIn(store(sheets)), std::vector<std::string>{c.sheet}) << sheets;
        }
        EXPECT_NE(readBytes(store(kEmailSheetFolder) / c.sheet), firstSheet);
        EXPECT_EQ(readBytes(store(kEmailSheetFolder) / c.sheet), encodeAnsi(c.secondEmailSheet));

        // Opening the sheet folder deletes text sheets: the newest one is not among them.
        form->fileMenu().openCardSheetFolder();
        EXPECT_EQ(namesIn(store(kEmailSheetFolder)), std::vector<std::string>{c.sheet});
        form->close();
    }
}
