// The window when the disk fails it: a read-only application folder, a plain file where a result
// folder belongs, a disk that runs full, and the window closed while a file command runs. Each
// case ends without a hang, with the box the user expects, and with earlier results intact.
#include <QAction>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "core/NumberedMembers.h"
#include "core/SmallDisk.h"
#include "fakes/ReadOnlyDisk.h"
#include "gui/WindowFixture.h"
#include "platform/AnsiText.h"
#include "program/GroupListFile.h"
#include "results/ResultStore.h"
#include "run/RunRules.h"
#include "tools/CommandRun.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// The files under folder. A workbook records when it was made, so that two runs never give the
// same bytes: only its presence counts.
Files resultsUnder(const fs::path& folder) {
    Files files = filesUnder(folder);
    for (auto& [name, bytes] : files) {
        if (name.ends_with(".xlsx")) {
            bytes = "(workbook)";
        }
        // The membership history holds the time of each run; its own tests look inside it.
        if (name.ends_with(".sqlite")) {
            bytes = "(history)";
        }
    }
    return files;
}

// The names whose content differs between two sets of files, or that only one of them holds.
std::vector<std::string> differences(const Files& a, const Files& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a) {
        if (!b.contains(name) || b.at(name) != bytes) {
            names.push_back(name);
        }
    }
    for (const auto& [name, bytes] : b) {
        if (!a.contains(name)) {
            names.push_back(name);
        }
    }
    return names;
}

const std::string kCannotWriteMerged =
    "无法写入文件“AllEmail.txt”。原来的文件没有改动。请检查磁盘空间和文件夹的权限。";
const std::string kConverted =
    "转换完毕！请点击“文件”菜单的子菜单“打开不换行格式邮箱提取结果”查看。";

std::string inStore(std::string_view folderName, const std::string& name) {
    return (fs::path(std::string(folderName)) / name).string();
}

const std::string kAddresses1 = inStore(kEmailFolder, "测试群群(123456)成员QQ邮箱.txt");
const std::string kAddresses2 = inStore(kEmailFolder, "测试群群(654321)成员QQ邮箱.txt");
const std::string kMerged = inStore(kEmailFolder, "AllEmail.txt");
const std::string kCard1 = inStore(kCardFolder, "测试群群(123456)成员群名片(昵称).txt");

}  // namespace

class FaultTest : public WindowTest {
protected:
    // A run of group `number` with `rows` on its page, from the start command until the window
    // is idle again after its report, which comes after `boxesBefore` others.
    void runGroup(const std::string& number, const MemberRows& rows, std::size_t boxesBefore = 0) {
        showGroup(number, std::to_string(rows.size()));
        browser.memberRows = rows;
        clock.advance(100);
        const std::size_t shownBefore = dialogs.shown.size();
        form->startCommand();
        ASSERT_TRUE(clock.advanceUntil(
            [&] {
                return dialogs.shown.size() > shownBefore &&
                       form->run().stage() == ExtractionRun::Stage::Idle;
            },
            120'000));
        ASSERT_EQ(dialogs.shown.size(), shownBefore + boxesBefore + 1);
        EXPECT_TRUE(dialogs.shown.back().text.starts_with("提取完毕！"))
            << dialogs.shown.back().text;
    }
    // Two groups' results, merged and converted to the single-line form.
    void earlierResults() {
        runGroup("123456", numberedRows(3, "旧"));
        runGroup("654321", numberedRows(3, "另"));
        dialogs.answers = {false};
        trigger("MnuHebing");
        dialogs.answers = {true};
        trigger("Mnu_Convert");
    }
    void trigger(const char* name) { form->action(name)->trigger(); }
    // The texts of the boxes shown since the test last looked.
    std::vector<std::string> newBoxes() {
        std::vector<std::string> texts;
        for (std::size_t i = seen_; i < dialogs.shown.size(); ++i) {
            texts.push_back(dialogs.shown[i].text);
        }
        seen_ = dialogs.shown.size();
        return texts;
    }

private:
    std::size_t seen_ = 0;
};

TEST_F(FaultTest, ReadOnlyApplicationFolderKeepsEveryFileAndTheToolsSayWhatTheyCouldNotWrite) {
    open();
    earlierResults();
    const Files before = resultsUnder(folder.path());
    ASSERT_TRUE(before.contains(kMerged));
    const std::string groupList = readBytes(folder.path() / "Wodequn.txt");
    newBoxes();

    const ReadOnlyDisk readOnly;
    // The run puts its group first in the list, which cannot be saved.
    runGroup("123456", numberedRows(5, "新"), 1);
    EXPECT_EQ(differences(resultsUnder(folder.path()), before), std::vector<std::string>{});

    trigger("MnuHebing");
    dialogs.answers = {true};
    trigger("Mnu_Convert");
    // The run reports as ever: a run's files that cannot be written get no box of their own.
    const std::string groupListNotSaved = "群列表没有保存：无法写入文件“" +
                                          groupListSavePath(folder.str()) +
                                          "”（磁盘只能读取）。这次的改动下次启动时不会保留。";
    std::vector<std::string> shown = newBoxes();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], groupListNotSaved);
    EXPECT_TRUE(shown[1].starts_with(completionReport(folder.str(), "5"))) << shown[1];
    shown.erase(shown.begin(), shown.begin() + 2);
    EXPECT_EQ(
        shown,
        (std::vector<std::string>{
            kCannotWriteMerged, "要把邮箱提取结果转换成分号分割并连续排列的形式吗？",
            kConverted + "\r以下文件无法写入，原来的文件没有改动：\rAllEmail.txt\r测试群群(123456)"
                         "成员QQ邮箱.txt\r测试群群(654321)成员QQ邮箱.txt"}));
    EXPECT_EQ(differences(resultsUnder(folder.path()), before), std::vector<std::string>{});
    EXPECT_FALSE(form->commandGate().running());

    // The shutdown cannot save the list either, and says so before the window goes.
    form->close();
    EXPECT_EQ(newBoxes(), std::vector<std::string>{groupListNotSaved});
    EXPECT_EQ(readBytes(folder.path() / "Wodequn.txt"), groupList);
    EXPECT_FALSE(fs::exists(folder.path() / "temp1"));
    EXPECT_GT(readOnly.refusals(), 0);
}

// Each result folder in turn is a plain file: the run writes every file that does not belong
// in it, the plain file stays as it was, and the file tools treat the folder as one without
// files.
TEST_F(FaultTest, PlainFileWhereAResultFolderBelongs) {
    const struct {
        std::string_view folder;
        // Besides the folder's own: the sheets are made from the card folder's files.
        std::vector<std::string_view> alsoEmpty;
        std::vector<std::pair<const char*, std::string>> tools;
    } cases[] = {
        {kEmailFolder,
         {},
         {{"MnuHebing", "文件夹中没有文件"},
          {"Mnu_HebingEmail", "尚未合并"},
          {"Mnu_Convert", "文件夹中没有文件"}}},
        {kSingleLineFolder,
         {},
         {{"Mnu_Convert",
           "找不到存放不换行格式的文件夹“QQ群成员邮箱(不换行格式)”，请重新启动本程序后再转换。"},
          {"Mnu_OpenBuhuanhang", "尚未转换"}}},
        {kNumberFolder, {}, {}},
        {kCardFolder, {kEmailSheetFolder, kNumberSheetFolder}, {}},
        {kEmailSheetFolder, {}, {{"openQQnicknameExcel", ""}}},
        {kNumberSheetFolder, {}, {{"openQQhaoExcel_Click", ""}}},
        {kTemp1Folder, {}, {}},
    };
    const MemberRows rows = numberedRows(3, "甲");
    // What a run writes where nothing is in its way.
    open();
    runGroup("123456", rows);
    const Files everything = resultsUnder(folder.path());
    form->close();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TempFolder app;
        const fs::path blocked = app.path() / std::string(c.folder);
        writeBytes(blocked, "not a folder\r\n");
        open(app.str());
        dialogs.shown.clear();
        runGroup("123456", rows);

        Files expected = everything;
        std::vector<std::string_view> empty = c.alsoEmpty;
        empty.push_back(c.folder);
        for (const std::string_view emptied : empty) {
            std::erase_if(expected, [&](const auto& file) {
                return file.first.starts_with(std::string(emptied) + "/");
            });
        }
        expected[std::string(c.folder)] = "not a folder\r\n";
        // A run whose lists could not all be written goes into no history.
        Files actual = resultsUnder(app.path());
        for (Files* files : {&expected, &actual}) {
            files->erase("成员历史.sqlite");
        }
        EXPECT_EQ(differences(actual, expected), std::vector<std::string>{});

        for (const auto& [entry, shown] : c.tools) {
            dialogs.shown.clear();
            dialogs.answers = {true};
            trigger(entry);
            EXPECT_EQ(dialogs.texts(),
                      shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown})
                << entry;
        }
        EXPECT_EQ(readBytes(blocked), "not a folder\r\n");
        form->close();
        EXPECT_EQ(readBytes(blocked), "not a folder\r\n");
    }
}

// The application folder on a disk of 40 pages, with two pages free when a run of 300
// members starts: each file holds its new content or its old one, the merge says it could not
// write, and the merged file of the earlier merge stays whole.
TEST_F(FaultTest, FullDiskKeepsEarlierFilesWholeAndWritesWhatFits) {
    SmallDisk disk(160);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNot();
    }
    const MemberRows later = numberedRows(300, "新");

    // The same runs with room to spare give each file's new content.
    open();
    earlierResults();
    runGroup("123456", later);
    const Files wanted = resultsUnder(folder.path());
    form->close();

    open(disk.str());
    earlierResults();
    const Files before = resultsUnder(disk.path());
    ASSERT_TRUE(before.contains(kMerged));
    disk.leaveFree(2);
    newBoxes();

    runGroup("123456", later);
    const Files after = resultsUnder(disk.path());
    for (const auto& [name, bytes] : after) {
        const bool isNew = wanted.contains(name) && wanted.at(name) == bytes;
        const bool isOld = before.contains(name) && before.at(name) == bytes;
        EXPECT_TRUE(isNew || isOld) << name << " holds " << bytes.size() << " bytes";
    }
    // The first file of the run fits; the card file, which needs more room, keeps its old content.
    EXPECT_EQ(after.at(kAddresses1), wanted.at(kAddresses1));
    EXPECT_EQ(after.at(kCard1), before.at(kCard1));

    dialogs.answers = {true};
    trigger("MnuHebing");
    EXPECT_EQ(std::vector<std::string>(newBoxes()).back(), kCannotWriteMerged);
    EXPECT_EQ(resultsUnder(disk.path()).at(kMerged), before.at(kMerged));
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_FALSE(form->commandGate().running());

    form->close();
    EXPECT_TRUE(newBoxes().empty());
    EXPECT_FALSE(fs::exists(disk.path() / "temp1"));
}

// The window closes while a file command lets events run: the command stops at once, shows no
// box, leaves the earlier output whole, and shutdown saves the list and removes the staging
// folders as ever.
TEST_F(FaultTest, ClosingTheWindowWhileAFileCommandRuns) {
    const struct {
        const char* entry;
        std::string output;
    } cases[] = {
        {"MnuHebing", kMerged},
        // The first file is written before events first run; the second no more.
        {"Mnu_Convert", inStore(kSingleLineFolder, "测试群群(654321)成员QQ邮箱.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TempFolder app;
        open(app.str());
        runGroup("123456", numberedRows(3, "甲"));
        runGroup("654321", numberedRows(3, "乙"));
        const fs::path output = app.path() / c.output;
        writeBytes(output, "earlier\r\n");
        dialogs.shown.clear();
        dialogs.answers = {true};
        bool closed = false;
        clock.whilePending = [&] {
            if (!closed) {
                closed = true;
                form->close();
            }
        };
        trigger(c.entry);
        clock.whilePending = nullptr;

        EXPECT_EQ(readBytes(output), "earlier\r\n");
        const std::vector<std::string> questionOnly =
            c.entry == std::string("Mnu_Convert")
                ? std::vector<std::string>{"要把邮箱提取结果转换成分号分割并连续排列的形式吗？"}
                : std::vector<std::string>{};
        EXPECT_EQ(dialogs.texts(), questionOnly);
        EXPECT_TRUE(fs::exists(app.path() / "Wodequn.txt"));
        EXPECT_FALSE(fs::exists(app.path() / "temp1"));
        EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Closed);
        EXPECT_TRUE(launcher.launches.empty());
    }
}

// The run converts its sheets without letting events in, so a close that comes meanwhile is
// served once the sheets are whole: the run ends with it, without a report.
TEST_F(FaultTest, ClosingTheWindowRightAfterARunWroteItsFiles) {
    open();
    runGroup("111111", numberedRows(3, "甲"));
    runGroup("222222", numberedRows(3, "乙"));
    dialogs.shown.clear();

    showGroup("333333", "3");
    browser.memberRows = numberedRows(3, "丙");
    clock.advance(100);
    form->startCommand();
    bool closed = false;
    // The run has written its files, and its report waits for the bar.
    const auto closer = clock.createTimer(1, true, [&] {
        if (!closed && form->run().stage() == ExtractionRun::Stage::Reporting) {
            closed = true;
            form->close();
        }
    });
    clock.advance(60'000);

    ASSERT_TRUE(closed);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form->run().stage(), ExtractionRun::Stage::Closed);
    EXPECT_TRUE(fs::exists(folder.path() / "Wodequn.txt"));
    EXPECT_FALSE(fs::exists(folder.path() / "temp1"));
    EXPECT_TRUE(fs::exists(folder.path() / std::string(kEmailSheetFolder) /
                           "测试群群(333333)成员群名片(昵称).xls"));
}
