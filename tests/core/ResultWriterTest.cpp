#include "extract/ResultWriter.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/AnsiText.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = "@qq.com";

std::string fixture(const std::string& name) {
    return readBytes(fs::path(ORVANTA_FIXTURES) / "results" / name);
}

// One member of each kind the files must carry: ordinary (with a character GBK cannot hold),
// separators in a name, spaces around texts, an empty number, and a row without a number cell.
const MemberRows kGroupRows = {
    {"张三", "小张😀", "10001"}, {"李,四。", "阿四", "10002"},   {"  王五 ", " ", " 10003  "},
    {"赵六", "六哥", ""},       {"无号", "无号", std::nullopt},
};

class ResultWriterTest : public ::testing::Test {
protected:
    ResultWriterTest() { createResultFolders(app_.str()); }

    fs::path folder(std::string_view name) const { return app_.path() / std::string(name); }
    fs::path file(FileRole role, NameForm form = NameForm::GroupNamed) const {
        return folder(folderOf(role)) /
               resultFileName(role, form, target_.groupName, target_.groupNumber);
    }
    // The e-mail or number sheet of a card file, under its name after the rename step.
    fs::path sheet(std::string_view sheetFolder, std::string cardName) const {
        return folder(sheetFolder) / cardName.replace(cardName.size() - 4, 4, ".xls");
    }

    CardConversion convert(const std::string& currentCard, const MemberRows& rows) {
        return convertCardFolder(app_.str(), currentCard, rows, kSuffix, [] { return true; });
    }

    TempFolder app_;
    ResultTarget target_{app_.str(), NameForm::GroupNamed, "测试群", "12345"};
};

TEST_F(ResultWriterTest, StagedVariantWritesTheFilesTheFixturesShow) {
    const ScanLists lists = buildScanLists(kGroupRows, ScanVariant::Staged, kSuffix);
    // The staged variant names its files after the group whatever form it is given.
    target_.form = NameForm::NumberOnly;
    EXPECT_TRUE(writeStagedResults(target_, lists, kSuffix).empty());

    EXPECT_EQ(readBytes(file(FileRole::Address)), fixture("address.txt"));
    EXPECT_EQ(readBytes(file(FileRole::Number)), fixture("number.txt"));
    EXPECT_EQ(readBytes(file(FileRole::StagedCard)), fixture("staged/card.txt"));
    EXPECT_EQ(readBytes(file(FileRole::StagedEmailSheet)), fixture("staged/email-sheet.txt"));
    EXPECT_EQ(readBytes(file(FileRole::StagedNumberSheet)), fixture("staged/number-sheet.txt"));
    EXPECT_EQ(readBytes(file(FileRole::Staging1)),
              encodeAnsi("张三\r\n李,四。\r\n王五\r\n赵六\r\n\r\n"));
    EXPECT_EQ(readBytes(file(FileRole::Staging2)), encodeAnsi("小张😀\r\n阿四\r\n\r\n六哥\r\n\r\n"));
    EXPECT_EQ(readBytes(file(FileRole::Staging3)), fixture("number.txt"));
    EXPECT_EQ(namesIn(folder(kEmailSheetFolder)),
              std::vector<std::string>{"测试群群(12345)成员群名片.txt"});
}

TEST_F(ResultWriterTest, RecordVariantWritesTheFilesTheFixturesShow) {
    const ScanLists lists = buildScanLists(kGroupRows, ScanVariant::Record, kSuffix);
    for (const NameForm form : {NameForm::GroupNamed, NameForm::NumberOnly}) {
        target_.form = form;
        EXPECT_TRUE(writeRecordResults(target_, lists).empty());
        EXPECT_EQ(readBytes(file(FileRole::Address, form)), fixture("address.txt"));
        EXPECT_EQ(readBytes(file(FileRole::Number, form)), fixture("number.txt"));
        EXPECT_EQ(readBytes(file(FileRole::RecordCard, form)), fixture("record/card.txt"));

        const std::string card = file(FileRole::RecordCard, form).filename().string();
        const CardConversion conversion = convert(card, kGroupRows);
        EXPECT_TRUE(conversion.finished);
        EXPECT_TRUE(conversion.failures.empty());
        EXPECT_EQ(readBytes(sheet(kEmailSheetFolder, card)), fixture("record/email-sheet.txt"));
        EXPECT_EQ(readBytes(sheet(kNumberSheetFolder, card)), fixture("record/number-sheet.txt"));
    }
    EXPECT_EQ(namesIn(folder(kCardFolder)),
              (std::vector<std::string>{"12345群成员群名片(昵称).txt",
                                        "测试群群(12345)成员群名片(昵称).txt"}));
}

TEST_F(ResultWriterTest, OlderCardFilesAreConvertedByRuleAndTheCurrentOneFromItsRows) {
    writeBytes(folder(kCardFolder) / "旧群群(999)成员群名片(昵称).txt",
               fixture("record/older-card.txt"));
    writeRecordResults(target_, buildScanLists(kGroupRows, ScanVariant::Record, kSuffix));
    const std::string card = file(FileRole::RecordCard).filename().string();
    EXPECT_TRUE(convert(card, kGroupRows).failures.empty());

    const std::string older = "旧群群(999)成员群名片(昵称).txt";
    EXPECT_EQ(readBytes(sheet(kEmailSheetFolder, older)), fixture("record/older-email-sheet.txt"));
    EXPECT_EQ(readBytes(sheet(kNumberSheetFolder, older)),
              fixture("record/older-number-sheet.txt"));
    EXPECT_EQ(readBytes(sheet(kEmailSheetFolder, card)), fixture("record/email-sheet.txt"));
}

TEST_F(ResultWriterTest, PageWithoutMembersGivesFilesOfOneEmptyLine) {
    const ScanLists staged = buildScanLists({}, ScanVariant::Staged, kSuffix);
    writeStagedResults(target_, staged, kSuffix);
    for (const FileRole role : {FileRole::Address, FileRole::Number, FileRole::Staging1,
                                FileRole::Staging2, FileRole::Staging3, FileRole::StagedCard,
                                FileRole::StagedEmailSheet, FileRole::StagedNumberSheet}) {
        EXPECT_EQ(readBytes(file(role)), "\r\n") << file(role);
    }

    TempFolder otherApp;
    createResultFolders(otherApp.str());
    target_.appFolder = otherApp.str();
    writeRecordResults(target_, buildScanLists({}, ScanVariant::Record, kSuffix));
    const fs::path cards = otherApp.path() / std::string(kCardFolder);
    const std::string card =
        resultFileName(FileRole::RecordCard, NameForm::GroupNamed, "测试群", "12345");
    EXPECT_EQ(readBytes(cards / card), "\r\n");
    convertCardFolder(otherApp.str(), card, {}, kSuffix, [] { return true; });
    const std::string xls = card.substr(0, card.size() - 4) + ".xls";
    EXPECT_EQ(readBytes(otherApp.path() / std::string(kEmailSheetFolder) / xls), "\r\n\r\n");
    EXPECT_EQ(readBytes(otherApp.path() / std::string(kNumberSheetFolder) / xls), "\r\n\r\n");
}

TEST_F(ResultWriterTest, StagedReadBackGivesEmptyTextsWhereAStagingFileEndsEarly) {
    ScanLists lists;
    lists.NicknameList2 = "甲\r\n乙\r\n丙\r\n";
    lists.NicknameList3 = "子\r\n";
    lists.NumberList = "1\r\n2\r\n";
    writeStagedResults(target_, lists, kSuffix);
    // Staging files of 4, 2 and 3 lines: the loop runs until the longest is exhausted.
    EXPECT_EQ(readBytes(file(FileRole::StagedCard)), encodeAnsi("甲(子)：1\r\n乙：2\r\n\r\n\r\n"));
    EXPECT_EQ(readBytes(file(FileRole::StagedNumberSheet)),
              encodeAnsi("甲(子)\t1\r\n乙\t2\r\n\r\n\r\n"));
}

TEST_F(ResultWriterTest, ReadBackCountsFailuresPerPass) {
    const ScanLists lists = buildScanLists(kGroupRows, ScanVariant::Staged, kSuffix);
    // Two unreadable staging files fail twice in every pass, which never ends the loop alone.
    fs::remove(folder(kTemp1Folder));
    fs::remove(folder(kTemp2Folder));
    writeStagedResults(target_, lists, kSuffix);
    EXPECT_EQ(readBytes(file(FileRole::StagedCard)),
              encodeAnsi("：10001\r\n：10002\r\n：10003\r\n\r\n\r\n"));
    EXPECT_EQ(readBytes(file(FileRole::StagedEmailSheet)),
              "\t10001@qq.com\r\n\t10002@qq.com\r\n\t10003@qq.com\r\n\r\n\r\n");

    // A third failure in the same pass, at the number sheet, ends the loop before the e-mail
    // sheet gets its first line.
    TempFolder app;
    createResultFolders(app.str());
    target_.appFolder = app.str();
    for (const std::string_view name : {kTemp1Folder, kTemp2Folder, kNumberSheetFolder}) {
        fs::remove(app.path() / std::string(name));
    }
    writeStagedResults(target_, lists, kSuffix);
    const auto onDisk = [&](FileRole role) {
        return app.path() / std::string(folderOf(role)) /
               resultFileName(role, NameForm::GroupNamed, "测试群", "12345");
    };
    EXPECT_EQ(readBytes(onDisk(FileRole::StagedCard)), encodeAnsi("：10001\r\n"));
    EXPECT_EQ(fs::file_size(onDisk(FileRole::StagedEmailSheet)), 0u);
}

TEST_F(ResultWriterTest, AMissingFolderLosesOnlyItsOwnFiles) {
    const struct {
        std::vector<std::string_view> removed;
        std::vector<FileRole> missing;
        std::vector<FileRole> empty;
    } cases[] = {
        {{kTemp1Folder, kTemp2Folder, kTemp3Folder},
         {FileRole::Staging1, FileRole::Staging2, FileRole::Staging3},
         {FileRole::StagedCard, FileRole::StagedEmailSheet, FileRole::StagedNumberSheet}},
        {{kEmailSheetFolder}, {FileRole::StagedEmailSheet}, {}},
        {{kCardFolder, kEmailSheetFolder, kNumberSheetFolder},
         {FileRole::StagedCard, FileRole::StagedEmailSheet, FileRole::StagedNumberSheet},
         {}},
        {{kEmailFolder, kNumberFolder}, {FileRole::Address, FileRole::Number}, {}},
    };
    const ScanLists lists = buildScanLists(kGroupRows, ScanVariant::Staged, kSuffix);
    for (const auto& c : cases) {
        TempFolder app;
        createResultFolders(app.str());
        target_.appFolder = app.str();
        for (const std::string_view name : c.removed) {
            fs::remove(app.path() / std::string(name));
        }
        const auto path = [&](FileRole role) {
            return resultPath(app.str(), role, NameForm::GroupNamed, "测试群", "12345");
        };
        std::vector<std::string> expectedFailures;
        for (const FileRole role : c.missing) {
            expectedFailures.push_back(path(role));
        }
        std::vector<std::string> failures = writeStagedResults(target_, lists, kSuffix);
        std::sort(failures.begin(), failures.end());
        std::sort(expectedFailures.begin(), expectedFailures.end());
        EXPECT_EQ(failures, expectedFailures) << c.removed.front();

        const struct {
            FileRole role;
            std::string expected;
        } written[] = {
            {FileRole::Address, fixture("address.txt")},
            {FileRole::Number, fixture("number.txt")},
            {FileRole::StagedCard, fixture("staged/card.txt")},
            {FileRole::StagedEmailSheet, fixture("staged/email-sheet.txt")},
            {FileRole::StagedNumberSheet, fixture("staged/number-sheet.txt")},
        };
        for (const auto& w : written) {
            const fs::path onDisk = pathFromUtf8(path(w.role));
            if (std::find(c.missing.begin(), c.missing.end(), w.role) != c.missing.end()) {
                EXPECT_FALSE(fs::exists(onDisk)) << onDisk;
            } else if (std::find(c.empty.begin(), c.empty.end(), w.role) != c.empty.end()) {
                EXPECT_EQ(fs::file_size(onDisk), 0u) << onDisk;
            } else {
                EXPECT_EQ(readBytes(onDisk), w.expected) << onDisk;
            }
        }
    }
}

TEST_F(ResultWriterTest, RecordVariantWritesTheOtherFilesWhenOneFolderIsMissing) {
    fs::remove(folder(kEmailFolder));
    const WriteFailures failures =
        writeRecordResults(target_, buildScanLists(kGroupRows, ScanVariant::Record, kSuffix));
    EXPECT_EQ(failures, WriteFailures{resultPath(app_.str(), FileRole::Address,
                                                 NameForm::GroupNamed, "测试群", "12345")});
    EXPECT_EQ(readBytes(file(FileRole::Number)), fixture("number.txt"));
    EXPECT_EQ(readBytes(file(FileRole::RecordCard)), fixture("record/card.txt"));
}

TEST_F(ResultWriterTest, GroupNameThatGbkCannotHoldStillNamesItsFiles) {
    target_.groupName = "表情😀群";
    writeRecordResults(target_, buildScanLists(kGroupRows, ScanVariant::Record, kSuffix));
    EXPECT_EQ(readBytes(folder(kEmailFolder) / "表情😀群群(12345)成员QQ邮箱.txt"),
              fixture("address.txt"));
}

TEST_F(ResultWriterTest, SecondRunLeavesNewSheetsAsTxtBesideTheOlderXls) {
    const std::string card = file(FileRole::RecordCard).filename().string();
    writeRecordResults(target_, buildScanLists(kGroupRows, ScanVariant::Record, kSuffix));
    convert(card, kGroupRows);

    const MemberRows secondRun = {{"新人", "新", "30001"}};
    writeRecordResults(target_, buildScanLists(secondRun, ScanVariant::Record, kSuffix));
    EXPECT_EQ(readBytes(file(FileRole::RecordCard)), encodeAnsi("新人,新,30001。\r\n\r\n"));
    convert(card, secondRun);

    const std::string xls = card.substr(0, card.size() - 4) + ".xls";
    EXPECT_EQ(namesIn(folder(kEmailSheetFolder)), (std::vector<std::string>{card, xls}));
    EXPECT_EQ(readBytes(folder(kEmailSheetFolder) / xls), fixture("record/email-sheet.txt"));
    EXPECT_EQ(readBytes(folder(kEmailSheetFolder) / card),
              encodeAnsi("新人\t新\t30001@qq.com\r\n\r\n\r\n"));
    EXPECT_EQ(readBytes(folder(kNumberSheetFolder) / xls), fixture("record/number-sheet.txt"));
    EXPECT_EQ(readBytes(folder(kNumberSheetFolder) / card),
              encodeAnsi("新人\t新\t30001\r\n\r\n\r\n"));
}

TEST(RenameSheetsToXls, RenamesTxtInAnyCaseAndNeverReplacesAFile) {
    TempFolder sheets;
    const fs::path& dir = sheets.path();
    for (const char* name : {"a.txt", "B.TXT", "c.Txt", "d.txt", "d.xls", "e.txt.bak", "g.xls",
                             ".txt", "群(1)成员群名片.txt"}) {
        writeBytes(dir / name, name);
    }
    fs::create_directory(dir / "f.txt");

    // A hidden file (a dot-file here) is passed over, as the rename command passes over
    // hidden files.
    std::vector<std::string> renamed = renameSheetsToXls(dir);
    std::sort(renamed.begin(), renamed.end());
    EXPECT_EQ(renamed,
              (std::vector<std::string>{"B.TXT", "a.txt", "c.Txt", "群(1)成员群名片.txt"}));
    EXPECT_EQ(namesIn(dir),
              (std::vector<std::string>{".txt", "B.xls", "a.xls", "c.xls", "d.txt", "d.xls",
                                        "e.txt.bak", "f.txt", "g.xls", "群(1)成员群名片.xls"}));
    EXPECT_EQ(readBytes(dir / "d.xls"), "d.xls");
    EXPECT_EQ(readBytes(dir / "d.txt"), "d.txt");
    EXPECT_EQ(readBytes(dir / "B.xls"), "B.TXT");
    EXPECT_TRUE(fs::is_directory(dir / "f.txt"));
    EXPECT_TRUE(renameSheetsToXls(dir / "no such folder").empty());
}

class CardFolderTest : public ResultWriterTest {
protected:
    // Card files of five groups, as earlier runs left them.
    CardFolderTest() {
        for (int group = 1; group <= 5; ++group) {
            const std::string number = std::to_string(group);
            writeBytes(
                folder(kCardFolder) / (number + "群成员群名片(昵称).txt"),
                encodeAnsi("名" + number + ",片" + number + ",1000" + number + "。\r\n\r\n"));
        }
        fs::create_directory(folder(kCardFolder) / "folder.txt");
        writeBytes(folder(kCardFolder) / "notes.md", "x");
    }
};

TEST_F(CardFolderTest, EveryCardFileOfTheFolderGetsBothSheets) {
    int pumps = 0;
    const CardConversion conversion = convertCardFolder(app_.str(), "", {}, kSuffix, [&] {
        ++pumps;
        return true;
    });
    EXPECT_TRUE(conversion.finished);
    EXPECT_EQ(pumps, 10);
    std::vector<std::string> expected;
    for (int group = 1; group <= 5; ++group) {
        expected.push_back(std::to_string(group) + "群成员群名片(昵称).xls");
    }
    EXPECT_EQ(namesIn(folder(kEmailSheetFolder)), expected);
    EXPECT_EQ(namesIn(folder(kNumberSheetFolder)), expected);
    EXPECT_EQ(readBytes(folder(kEmailSheetFolder) / expected[2]),
              encodeAnsi("名3\t片3\t10003@qq.com\r\n\r\n\r\n"));
    EXPECT_EQ(readBytes(folder(kNumberSheetFolder) / expected[4]),
              encodeAnsi("名5\t片5\t10005\r\n\r\n\r\n"));
}

TEST_F(CardFolderTest, PumpReturningFalseStopsTheConversionAtOnce) {
    const struct {
        int stopAt;
        std::size_t emailSheets;
        std::size_t numberSheets;
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {5, 5, 0}, {7, 5, 2}};
    for (const auto& c : cases) {
        fs::remove_all(folder(kEmailSheetFolder));
        fs::remove_all(folder(kNumberSheetFolder));
        createResultFolders(app_.str());
        int pumps = 0;
        const CardConversion conversion =
            convertCardFolder(app_.str(), "", {}, kSuffix, [&] { return ++pumps < c.stopAt; });
        EXPECT_FALSE(conversion.finished) << c.stopAt;
        EXPECT_EQ(pumps, c.stopAt);
        const auto emailSheets = namesIn(folder(kEmailSheetFolder));
        const auto numberSheets = namesIn(folder(kNumberSheetFolder));
        EXPECT_EQ(emailSheets.size(), c.emailSheets) << c.stopAt;
        EXPECT_EQ(numberSheets.size(), c.numberSheets) << c.stopAt;
        // The e-mail sheets are renamed only once all of them are written.
        const bool emailRenamed = c.stopAt > 5;
        for (const std::string& name : emailSheets) {
            EXPECT_EQ(name.ends_with(".xls"), emailRenamed) << name;
        }
        for (const std::string& name : numberSheets) {
            EXPECT_TRUE(name.ends_with(".txt")) << name;
        }
    }
}

}  // namespace
