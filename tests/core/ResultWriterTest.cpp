#include "results/ResultWriter.h"

#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "../fakes/CountingDisk.h"
#include "../fakes/ReadOnlyDisk.h"
#include "NumberedMembers.h"
#include "SmallDisk.h"
#include "TempFolder.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

    fs::path folder(std::string_view name) const { return app_.path() / pathFromUtf8(name); }
    fs::path file(FileRole role, NameForm form = NameForm::GroupNamed) const {
        return folder(folderOf(role)) /
               pathFromUtf8(resultFileName(role, form, target_.groupName, target_.groupNumber));
    }
    // The e-mail or number sheet of a card file, under its name after the rename step.
    fs::path sheet(std::string_view sheetFolder, std::string cardName) const {
        return folder(sheetFolder) / pathFromUtf8(cardName.replace(cardName.size() - 4, 4, ".xls"));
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
    EXPECT_EQ(readBytes(file(FileRole::StagingEmails)),
              encodeAnsi("张三\r\n李,四。\r\n王五\r\n赵六\r\n\r\n"));
    EXPECT_EQ(readBytes(file(FileRole::StagingNumbers)),
              encodeAnsi("小张😀\r\n阿四\r\n\r\n六哥\r\n\r\n"));
    EXPECT_EQ(readBytes(file(FileRole::StagingCards)), fixture("number.txt"));
    EXPECT_EQ(namesIn(folder(kEmailSheetFolder)),
              std::vector<std::string>{"测试群群(12345)成员群名片.xls"});
}

TEST_F(ResultWriterTest, RecordVariantWritesTheFilesTheFixturesShow) {
    const ScanLists lists = buildScanLists(kGroupRows, ScanVariant::Record, kSuffix);
    for (const NameForm form : {NameForm::GroupNamed, NameForm::NumberOnly}) {
        target_.form = form;
        EXPECT_TRUE(writeRecordResults(target_, lists).empty());
        EXPECT_EQ(readBytes(file(FileRole::Address, form)), fixture("address.txt"));
        EXPECT_EQ(readBytes(file(FileRole::Number, form)), fixture("number.txt"));
        EXPECT_EQ(readBytes(file(FileRole::RecordCard, form)), fixture("record/card.txt"));

        const std::string card = utf8FromPath(file(FileRole::RecordCard, form).filename());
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
    writeBytes(folder(kCardFolder) / pathFromUtf8("旧群群(999)成员群名片(昵称).txt"),
               fixture("record/older-card.txt"));
    writeRecordResults(target_, buildScanLists(kGroupRows, ScanVariant::Record, kSuffix));
    const std::string card = utf8FromPath(file(FileRole::RecordCard).filename());
    EXPECT_TRUE(convert(card, kGroupRows).failures.empty());

    const std::string older = "旧群群(999)成员群名片(昵称).txt";
    EXPECT_EQ(readBytes(sheet(kEmailSheetFolder, older)), fixture("record/older-email-sheet.txt"));
    EXPECT_EQ(readBytes(sheet(kNumberSheetFolder, older)),
              fixture("record/older-number-sheet.txt"));
    EXPECT_EQ(readBytes(sheet(kEmailSheetFolder, card)), fixture("record/email-sheet.txt"));
}

// Cards that a spreadsheet would run as formulas: the sheets of both variants, and the card file
// of an earlier run converted again, start such cells with "'"; the lists keep every card as the
// page shows it.
TEST_F(ResultWriterTest, CardsASpreadsheetWouldRunAreTextInTheSheetsAndUnchangedInTheLists) {
    const struct {
        MemberCells row;
        std::string cardLine;         // record card file
        std::string sheetLine;        // record number sheet
        std::string stagedCardLine;   // staged card file
        std::string stagedSheetLine;  // staged number sheet
    } cases[] = {
        {{"=1+1", "小张", "10001"},
         "=1+1,小张,10001。",
         "'=1+1\t小张\t10001",
         "=1+1(小张)：10001",
         "'=1+1(小张)\t10001"},
        {{"李四", "@SUM(1,2)", "10002"},
         "李四,@SUM(1,2),10002。",
         "李四\t'@SUM(1,2)\t10002",
         "李四(@SUM(1,2))：10002",
         "李四(@SUM(1,2))\t10002"},
        {{"+1+1", "-1+1", "10003"},
         "+1+1,-1+1,10003。",
         "'+1+1\t'-1+1\t10003",
         "+1+1(-1+1)：10003",
         "'+1+1(-1+1)\t10003"},
        {{"王五", "=HYPERLINK(\"http://x\"&A1,\"点我\")", "10004"},
         "王五,=HYPERLINK(\"http://x\"&A1,\"点我\"),10004。",
         "王五\t'=HYPERLINK(\"http://x\"&A1,\"点我\")\t10004",
         "王五(=HYPERLINK(\"http://x\"&A1,\"点我\"))：10004",
         "王五(=HYPERLINK(\"http://x\"&A1,\"点我\"))\t10004"},
        // The spaces around a card go before it reaches a cell.
        {{" =cmd|' /C calc'!A0 ", "赵六", "10005"},
         "=cmd|' /C calc'!A0,赵六,10005。",
         "'=cmd|' /C calc'!A0\t赵六\t10005",
         "=cmd|' /C calc'!A0(赵六)：10005",
         "'=cmd|' /C calc'!A0(赵六)\t10005"},
        {{"", "=1+1", "10006"},
         ",=1+1,10006。",
         "\t'=1+1\t10006",
         "(=1+1)：10006",
         "(=1+1)\t10006"},
    };
    MemberRows rows;
    std::string addresses, numbers, card, sheet, emailSheet, stagedCard, stagedSheet,
        stagedEmailSheet;
    for (const auto& c : cases) {
        rows.push_back(c.row);
        addresses += *c.row.number + "@qq.com\r\n";
        numbers += *c.row.number + "\r\n";
        card += c.cardLine + "\r\n";
        sheet += c.sheetLine + "\r\n";
        emailSheet += c.sheetLine + "@qq.com\r\n";
        stagedCard += c.stagedCardLine + "\r\n";
        stagedSheet += c.stagedSheetLine + "\r\n";
        stagedEmailSheet += c.stagedSheetLine + "@qq.com\r\n";
    }
    // Every file ends with an empty line; the record sheets carry the card file's one as well.
    const auto bytesOf = [](const std::string& lines) { return encodeAnsi(lines + "\r\n"); };

    ASSERT_TRUE(
        writeStagedResults(target_, buildScanLists(rows, ScanVariant::Staged, kSuffix), kSuffix)
            .empty());
    EXPECT_EQ(readBytes(file(FileRole::Address)), bytesOf(addresses));
    EXPECT_EQ(readBytes(file(FileRole::Number)), bytesOf(numbers));
    EXPECT_EQ(readBytes(file(FileRole::StagedCard)), bytesOf(stagedCard));
    EXPECT_EQ(readBytes(file(FileRole::StagedNumberSheet)), bytesOf(stagedSheet));
    EXPECT_EQ(readBytes(file(FileRole::StagedEmailSheet)), bytesOf(stagedEmailSheet));

    TempFolder otherApp;
    createResultFolders(otherApp.str());
    target_.appFolder = otherApp.str();
    ASSERT_TRUE(
        writeRecordResults(target_, buildScanLists(rows, ScanVariant::Record, kSuffix)).empty());
    const fs::path cards = otherApp.path() / pathFromUtf8(kCardFolder);
    const std::string current =
        resultFileName(FileRole::RecordCard, NameForm::GroupNamed, "测试群", "12345");
    EXPECT_EQ(readBytes(cards / pathFromUtf8(current)), bytesOf(card));
    EXPECT_EQ(readBytes(otherApp.path() / pathFromUtf8(kEmailFolder) /
                        pathFromUtf8(resultFileName(FileRole::Address, NameForm::GroupNamed,
                                                    "测试群", "12345"))),
              bytesOf(addresses));
    // The same card file as a group of an earlier run, converted by rule rather than from rows.
    fs::copy_file(cards / pathFromUtf8(current),
                  cards / pathFromUtf8("旧群群(999)成员群名片(昵称).txt"));
    ASSERT_TRUE(convertCardFolder(otherApp.str(), current, rows, kSuffix, [] {
                    return true;
                }).failures.empty());
    for (const std::string& cardName : {current, std::string("旧群群(999)成员群名片(昵称).txt")}) {
        SCOPED_TRACE(cardName);
        const std::string xls = cardName.substr(0, cardName.size() - 4) + ".xls";
        EXPECT_EQ(readBytes(otherApp.path() / pathFromUtf8(kNumberSheetFolder) / pathFromUtf8(xls)),
                  bytesOf(sheet + "\r\n"));
        EXPECT_EQ(readBytes(otherApp.path() / pathFromUtf8(kEmailSheetFolder) / pathFromUtf8(xls)),
                  bytesOf(emailSheet + "\r\n"));
    }
}

TEST_F(ResultWriterTest, PageWithoutMembersGivesFilesOfOneEmptyLine) {
    const ScanLists staged = buildScanLists({}, ScanVariant::Staged, kSuffix);
    writeStagedResults(target_, staged, kSuffix);
    for (const FileRole role :
         {FileRole::Address, FileRole::Number, FileRole::StagingEmails, FileRole::StagingNumbers,
          FileRole::StagingCards, FileRole::StagedCard, FileRole::StagedEmailSheet,
          FileRole::StagedNumberSheet}) {
        EXPECT_EQ(readBytes(file(role)), "\r\n") << file(role);
    }

    TempFolder otherApp;
    createResultFolders(otherApp.str());
    target_.appFolder = otherApp.str();
    writeRecordResults(target_, buildScanLists({}, ScanVariant::Record, kSuffix));
    const fs::path cards = otherApp.path() / pathFromUtf8(kCardFolder);
    const std::string card =
        resultFileName(FileRole::RecordCard, NameForm::GroupNamed, "测试群", "12345");
    EXPECT_EQ(readBytes(cards / pathFromUtf8(card)), "\r\n");
    convertCardFolder(otherApp.str(), card, {}, kSuffix, [] { return true; });
    const std::string xls = card.substr(0, card.size() - 4) + ".xls";
    EXPECT_EQ(readBytes(otherApp.path() / pathFromUtf8(kEmailSheetFolder) / pathFromUtf8(xls)),
              "\r\n\r\n");
    EXPECT_EQ(readBytes(otherApp.path() / pathFromUtf8(kNumberSheetFolder) / pathFromUtf8(xls)),
              "\r\n\r\n");
}

TEST_F(ResultWriterTest, StagedReadBackGivesEmptyTextsWhereAStagingFileEndsEarly) {
    ScanLists lists;
    lists.nicknames = "甲\r\n乙\r\n丙\r\n";
    lists.cards = "子\r\n";
    lists.numbers = "1\r\n2\r\n";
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
        fs::remove(app.path() / pathFromUtf8(name));
    }
    writeStagedResults(target_, lists, kSuffix);
    const auto onDisk = [&](FileRole role) {
        return app.path() / pathFromUtf8(folderOf(role)) /
               pathFromUtf8(resultFileName(role, NameForm::GroupNamed, "测试群", "12345"));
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
         {FileRole::StagingEmails, FileRole::StagingNumbers, FileRole::StagingCards},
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
            fs::remove(app.path() / pathFromUtf8(name));
        }
        const auto path = [&](FileRole role) {
            return resultPath(app.str(), role, NameForm::GroupNamed, "测试群", "12345");
        };
        std::vector<std::string> expectedFailures;
        for (const FileRole role : c.missing) {
            expectedFailures.push_back(path(role));
        }
        std::vector<std::string> failures =
            failedPaths(writeStagedResults(target_, lists, kSuffix));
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
    // Named with the reason: the folder is gone.
    EXPECT_EQ(failures,
              (WriteFailures{{resultPath(app_.str(), FileRole::Address, NameForm::GroupNamed,
                                         "测试群", "12345"),
                              std::make_error_code(std::errc::no_such_file_or_directory)}}));
    EXPECT_EQ(readBytes(file(FileRole::Number)), fixture("number.txt"));
    EXPECT_EQ(readBytes(file(FileRole::RecordCard)), fixture("record/card.txt"));
}

TEST_F(ResultWriterTest, GroupNameThatGbkCannotHoldStillNamesItsFiles) {
    target_.groupName = "表情😀群";
    writeRecordResults(target_, buildScanLists(kGroupRows, ScanVariant::Record, kSuffix));
    EXPECT_EQ(readBytes(folder(kEmailFolder) / pathFromUtf8("表情😀群群(12345)成员QQ邮箱.txt")),
              fixture("address.txt"));
}

TEST_F(ResultWriterTest, ReadOnlyDiskNamesEveryFileAndKeepsTheEarlierOnes) {
    const MemberRows later = {{"新人", "新", "30001"}};
    for (const ScanVariant variant : {ScanVariant::Staged, ScanVariant::Record}) {
        const bool staged = variant == ScanVariant::Staged;
        SCOPED_TRACE(staged ? "staged" : "record");
        TempFolder app;
        createResultFolders(app.str());
        target_.appFolder = app.str();
        const std::string card =
            resultFileName(FileRole::RecordCard, NameForm::GroupNamed, "测试群", "12345");
        const auto run = [&](const MemberRows& rows) {
            const ScanLists lists = buildScanLists(rows, variant, kSuffix);
            if (staged) {
                return writeStagedResults(target_, lists, kSuffix);
            }
            WriteFailures failures = writeRecordResults(target_, lists);
            const CardConversion conversion =
                convertCardFolder(app.str(), card, rows, kSuffix, [] { return true; });
            failures.insert(failures.end(), conversion.failures.begin(), conversion.failures.end());
            return failures;
        };
        ASSERT_TRUE(run(kGroupRows).empty());
        const auto before = filesUnder(app.path());

        const ReadOnlyDisk readOnly;
        const WriteFailures named = run(later);
        std::vector<std::string> failures = failedPaths(named);
        for (const WriteFailure& failure : named) {
            EXPECT_TRUE(failure.error) << failure.path;  // each with the reason it failed
        }

        EXPECT_EQ(filesUnder(app.path()), before);
        const auto path = [&](FileRole role) {
            return resultPath(app.str(), role, NameForm::GroupNamed, "测试群", "12345");
        };
        std::vector<std::string> expected = {path(FileRole::Address), path(FileRole::Number)};
        if (staged) {
            for (const FileRole role :
                 {FileRole::StagingEmails, FileRole::StagingNumbers, FileRole::StagingCards,
                  FileRole::StagedCard, FileRole::StagedEmailSheet, FileRole::StagedNumberSheet}) {
                expected.push_back(path(role));
            }
        } else {
            expected.push_back(path(FileRole::RecordCard));
            const std::string xls = card.substr(0, card.size() - 4) + ".xls";
            expected.push_back(joinUnder(joinUnder(app.str(), kEmailSheetFolder), xls));
            expected.push_back(joinUnder(joinUnder(app.str(), kNumberSheetFolder), xls));
        }
        std::sort(failures.begin(), failures.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(failures, expected);
    }
}

TEST(RenameSheetsToXls, RenamesTxtInAnyCaseAndNeverReplacesAFile) {
    TempFolder sheets;
    const fs::path& dir = sheets.path();
    for (const char* name : {"a.txt", "B.TXT", "c.Txt", "d.txt", "d.xls", "e.txt.bak", "g.xls",
                             ".txt", "群(1)成员群名片.txt"}) {
        writeBytes(dir / pathFromUtf8(name), name);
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

#ifdef _WIN32
// Windows compares names without letter case, so a sheet beside an ".XLS" of the same name in
// other letters keeps its ".txt" name, and the other file its content; on Linux the two names
// are different files and the sheet is renamed. A hidden file is passed over, as a dot-file is.
TEST(RenameSheetsToXls, OnWindowsAnXlsInOtherLettersIsATakenName) {
    TempFolder sheets;
    const fs::path& dir = sheets.path();
    for (const char* name :
         {"群(1)成员.txt", "群(1)成员.XLS", "b.TXT", "B.Xls", "c.txt", "h.txt"}) {
        writeBytes(dir / pathFromUtf8(name), name);
    }
    // Hidden by its attribute, as Windows hides files.
    ASSERT_TRUE(SetFileAttributesW((dir / "h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));

    EXPECT_EQ(renameSheetsToXls(dir), std::vector<std::string>{"c.txt"});

    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"B.Xls", "b.TXT", "c.xls", "h.txt",
                                                      "群(1)成员.XLS", "群(1)成员.txt"}));
    EXPECT_EQ(readBytes(dir / pathFromUtf8("群(1)成员.XLS")), "群(1)成员.XLS");
    EXPECT_EQ(readBytes(dir / pathFromUtf8("群(1)成员.txt")), "群(1)成员.txt");
    EXPECT_EQ(readBytes(dir / "B.Xls"), "B.Xls");
}
#endif

class CardFolderTest : public ResultWriterTest {
protected:
    // Card files of five groups, as earlier runs left them.
    CardFolderTest() {
        for (int group = 1; group <= 5; ++group) {
            const std::string number = std::to_string(group);
            writeBytes(
                folder(kCardFolder) / pathFromUtf8(number + "群成员群名片(昵称).txt"),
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
    EXPECT_EQ(readBytes(folder(kEmailSheetFolder) / pathFromUtf8(expected[2])),
              encodeAnsi("名3\t片3\t10003@qq.com\r\n\r\n\r\n"));
    EXPECT_EQ(readBytes(folder(kNumberSheetFolder) / pathFromUtf8(expected[4])),
              encodeAnsi("名5\t片5\t10005\r\n\r\n\r\n"));
}

TEST_F(CardFolderTest, CardFileThatCannotBeReadIsNamedAndKeepsItsEarlierSheets) {
    convert("", {});
    const auto before = filesUnder(app_.path());
    const fs::path unreadable = folder(kCardFolder) / pathFromUtf8("3群成员群名片(昵称).txt");
    // The conversion lists the folder before it reads: the card becomes a folder meanwhile.
    bool spoiled = false;
    const CardConversion conversion = convertCardFolder(app_.str(), "", {}, kSuffix, [&] {
        if (!spoiled) {
            spoiled = true;
            fs::remove(unreadable);
            fs::create_directory(unreadable);
        }
        return true;
    });
    EXPECT_TRUE(conversion.finished);
    // A card that cannot be read has no write error of its own.
    EXPECT_EQ(conversion.failures,
              (WriteFailures{{utf8FromPath(unreadable), {}}, {utf8FromPath(unreadable), {}}}));
    const auto after = filesUnder(app_.path());
    for (const std::string_view sheets : {kEmailSheetFolder, kNumberSheetFolder}) {
        const std::string kept =
            utf8FromPath(pathFromUtf8(sheets) / pathFromUtf8("3群成员群名片(昵称).xls"));
        EXPECT_EQ(after.at(kept), before.at(kept));
        // The other cards' ".xls" sheets already hold what they would be given.
        EXPECT_FALSE(after.contains(
            utf8FromPath(pathFromUtf8(sheets) / pathFromUtf8("3群成员群名片(昵称).txt"))));
        EXPECT_FALSE(after.contains(
            utf8FromPath(pathFromUtf8(sheets) / pathFromUtf8("4群成员群名片(昵称).txt"))));
    }
}

// While the program waits for the group's page the conversion runs once a second: the sheets that
// already hold their bytes, as ".xls" or as a ".txt" left beside an older ".xls", are not written.
TEST_F(CardFolderTest, ARepeatedConversionWritesOnlyTheSheetsThatChange) {
    convert("", {});
    const fs::path changed = folder(kCardFolder) / pathFromUtf8("2群成员群名片(昵称).txt");
    writeBytes(changed, encodeAnsi("改,片,20002。\r\n\r\n"));
    {
        CountingDisk disk;
        convert("", {});
        EXPECT_EQ(disk.openings(), 2) << "only the changed card's two sheets";
    }
    for (const std::string_view sheets : {kEmailSheetFolder, kNumberSheetFolder}) {
        EXPECT_TRUE(fs::exists(folder(sheets) / pathFromUtf8("2群成员群名片(昵称).txt"))) << sheets;
        EXPECT_EQ(readBytes(folder(sheets) / pathFromUtf8("2群成员群名片(昵称).xls")),
                  encodeAnsi(sheets == kEmailSheetFolder ? "名2\t片2\t10002@qq.com\r\n\r\n\r\n"
                                                         : "名2\t片2\t10002\r\n\r\n\r\n"));
    }
    const auto before = filesUnder(app_.path());

    CountingDisk disk;
    for (int second = 0; second < 3; ++second) {
        EXPECT_TRUE(convert("", {}).failures.empty());
    }
    EXPECT_EQ(disk.openings(), 0) << disk.opened();
    EXPECT_EQ(filesUnder(app_.path()), before);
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

// A disk that runs full during a run: every file holds either what the run meant to write or
// what it held before, never a shortened mix, and each file that missed its new content is
// named among the failures.

// One run's files, the record variant's sheets included.
WriteFailures writeRun(ScanVariant variant, const ResultTarget& target, const MemberRows& rows) {
    const ScanLists lists = buildScanLists(rows, variant, kSuffix);
    if (variant == ScanVariant::Staged) {
        return writeStagedResults(target, lists, kSuffix);
    }
    WriteFailures failures = writeRecordResults(target, lists);
    const CardConversion conversion = convertCardFolder(
        target.appFolder,
        resultFileName(FileRole::RecordCard, target.form, target.groupName, target.groupNumber),
        rows, kSuffix, [] { return true; });
    failures.insert(failures.end(), conversion.failures.begin(), conversion.failures.end());
    return failures;
}

TEST(ResultWriterOnAFullDisk, EachFileHoldsItsNewContentOrItsOldOneAndMissesAreNamed) {
    const MemberRows earlier = numberedRows(3, "旧");
    const MemberRows later = numberedRows(300, "新");
    const FileRole stagingRoles[] = {FileRole::StagingEmails, FileRole::StagingNumbers,
                                     FileRole::StagingCards};
    std::set<std::string> shortfalls, fits;
    for (const ScanVariant variant : {ScanVariant::Staged, ScanVariant::Record}) {
        for (int freePages = 0; freePages <= 9; ++freePages) {
            SCOPED_TRACE((variant == ScanVariant::Staged ? "staged, " : "record, ") +
                         std::to_string(freePages) + " pages free");
            SmallDisk disk;
            if (!disk.mounted()) {
                GTEST_SKIP() << disk.whyNot();
            }
            createResultFolders(disk.str());
            const ResultTarget onDisk{disk.str(), NameForm::GroupNamed, "测试群", "12345"};
            ASSERT_TRUE(writeRun(variant, onDisk, earlier).empty());
            const auto before = filesUnder(disk.path());
            disk.leaveFree(freePages);
            std::vector<std::string> failures = failedPaths(writeRun(variant, onDisk, later));
            const auto after = filesUnder(disk.path());

            // The same two runs with room to spare, where a staging file that failed on the
            // disk cannot be written either: the card is composed without it.
            TempFolder roomy;
            createResultFolders(roomy.str());
            const ResultTarget inRoom{roomy.str(), NameForm::GroupNamed, "测试群", "12345"};
            writeRun(variant, inRoom, earlier);
            for (const FileRole role : stagingRoles) {
                const std::string staging =
                    resultPath(disk.str(), role, NameForm::GroupNamed, "测试群", "12345");
                if (std::find(failures.begin(), failures.end(), staging) != failures.end()) {
                    fs::remove_all(roomy.path() / pathFromUtf8(folderOf(role)));
                }
            }
            writeRun(variant, inRoom, later);
            const auto wanted = filesUnder(roomy.path());

            for (const auto& [name, bytes] : after) {
                const bool isNew = wanted.contains(name) && wanted.at(name) == bytes;
                const bool isOld = before.contains(name) && before.at(name) == bytes;
                EXPECT_TRUE(isNew || isOld) << name << " holds " << bytes.size() << " bytes";
            }
            for (const auto& [name, bytes] : wanted) {
                const bool missed = !after.contains(name) || after.at(name) != bytes;
                const std::string path = utf8FromPath(disk.path() / name);
                const bool named =
                    std::find(failures.begin(), failures.end(), path) != failures.end();
                EXPECT_EQ(missed, named) << name;
                (missed ? shortfalls : fits).insert(name);
            }
            for (const std::string& failed : failures) {
                const std::string name =
                    utf8FromPath(fs::relative(pathFromUtf8(failed), disk.path()));
                EXPECT_TRUE(!wanted.contains(name) || !after.contains(name) ||
                            after.at(name) != wanted.at(name))
                    << failed << " is named but holds its new content";
            }
        }
    }
    // The disk was small enough to matter, and large enough for some files to fit.
    EXPECT_FALSE(shortfalls.empty());
    EXPECT_FALSE(fits.empty());
}

}  // namespace

// The group just scanned replaces its own sheets in both variants; another group's fresh sheet
// and a text file of the user's still never replace an ".xls".
TEST_F(ResultWriterTest, ASecondRunReplacesTheGroupsSheetsAndNoOtherXls) {
    const MemberRows secondRun = {{"新人", "新", "30001"}};
    const std::string older = "旧群群(999)成员群名片(昵称)";
    for (const ScanVariant variant : {ScanVariant::Staged, ScanVariant::Record}) {
        const bool staged = variant == ScanVariant::Staged;
        SCOPED_TRACE(staged ? "staged" : "record");
        // A run and its finishing step, which renames what the run left as ".txt".
        const auto runAndFinish = [&](const ResultTarget& target, const MemberRows& rows) {
            EXPECT_TRUE(writeRun(variant, target, rows).empty());
            for (const std::string_view sheets : {kEmailSheetFolder, kNumberSheetFolder}) {
                renameSheetsToXls(pathFromUtf8(joinUnder(target.appFolder, sheets)));
            }
        };
        TempFolder fresh;
        createResultFolders(fresh.str());
        runAndFinish({fresh.str(), NameForm::GroupNamed, "测试群", "12345"}, secondRun);

        TempFolder app;
        createResultFolders(app.str());
        const fs::path emailSheets = app.path() / pathFromUtf8(kEmailSheetFolder);
        writeBytes(app.path() / pathFromUtf8(kCardFolder) / pathFromUtf8(older + ".txt"),
                   encodeAnsi("旧,片,999。\r\n\r\n"));
        writeBytes(emailSheets / pathFromUtf8(older + ".xls"), "older sheet");
        writeBytes(emailSheets / pathFromUtf8("笔记.txt"), "mine");
        writeBytes(emailSheets / pathFromUtf8("笔记.xls"), "theirs");
        const ResultTarget target{app.str(), NameForm::GroupNamed, "测试群", "12345"};
        runAndFinish(target, kGroupRows);
        runAndFinish(target, secondRun);

        const std::string card =
            resultFileName(staged ? FileRole::StagedCard : FileRole::RecordCard,
                           NameForm::GroupNamed, "测试群", "12345");
        const std::string xls = card.substr(0, card.size() - 4) + ".xls";
        for (const std::string_view sheets : {kEmailSheetFolder, kNumberSheetFolder}) {
            const fs::path folder = app.path() / pathFromUtf8(sheets);
            EXPECT_FALSE(fs::exists(folder / pathFromUtf8(card))) << sheets;
            EXPECT_EQ(readBytes(folder / pathFromUtf8(xls)),
                      readBytes(fresh.path() / pathFromUtf8(sheets) / pathFromUtf8(xls)))
                << sheets;
        }
        EXPECT_EQ(readBytes(emailSheets / pathFromUtf8(older + ".xls")), "older sheet");
        EXPECT_EQ(fs::exists(emailSheets / pathFromUtf8(older + ".txt")), !staged)
            << "the record variant converts the older card too, beside its older sheet";
        EXPECT_EQ(readBytes(emailSheets / pathFromUtf8("笔记.txt")), "mine");
        EXPECT_EQ(readBytes(emailSheets / pathFromUtf8("笔记.xls")), "theirs");
    }
}
