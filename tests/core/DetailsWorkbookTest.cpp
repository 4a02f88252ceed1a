#include "results/DetailsWorkbook.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "ErrorOf.h"
#include "TempFolder.h"
#include "WorkbookReader.h"

namespace fs = std::filesystem;

namespace {

// Serial day numbers of the workbook's date system.
constexpr double k2021March4 = 44259;
// Whole days only; a time of day is added as a fraction of 86400 seconds.
constexpr double k2022May6 = 44687;

// Rows may be shorter than the headings; the cells are passed on as given, so a missing last cell
// reaches buildMemberDetails as missing, not as empty.
MemberDetails detailsOf(std::vector<std::string> headings,
                        std::vector<std::vector<std::string>> rows) {
    MemberTable table{std::move(headings), {}};
    for (auto& row : rows) {
        table.rows.push_back(MemberCells::fromCells(std::move(row)));
    }
    return buildMemberDetails(table);
}

// The page of a small group: the heading row has an empty first cell, like the real page's
// check-box column, and one member lacks the last cell.
MemberDetails smallGroup() {
    return detailsOf({"", "序号", "昵称", "群名片", "QQ号", "入群时间", "最后发言"},
                     {
                         {"", "1", "张三", "三哥", "10001", "2021-03-04", "2022-05-06 10:20:30"},
                         {"", "2", "Zoë 😀", "", " 10002 ", "2022-05-06", "刚刚"},
                         {"", "3", "王五", "五", "00123", "2021-03-04"},
                     });
}

// A disk that runs out of room while a file is written: a file this opener creates can grow to
// only `limit` bytes, through the process's file-size limit, which drops once the file is made
// and comes back when the opener goes.
class RoomFor : public FileOpener {
public:
    explicit RoomFor(rlim_t limit) : limit_(limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail with an error that the writer can report.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit goes back before the signal's handling, so that no write can meet the low limit
    // while the signal is deadly again.
    ~RoomFor() override {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy's destructor would restore the limit and the signal while the first object still
    // relies on them.
    RoomFor(const RoomFor&) = delete;
    RoomFor& operator=(const RoomFor&) = delete;

    int createNew(const fs::path& path, fs::perms mode) const override {
        const int handle = FileOpener::createNew(path, mode);
        // Only the soft limit drops. The hard limit keeps its saved value, since an ordinary
        // process that lowered it could not raise it again. The limit holds for the whole process,
        // not just for this file.
        const rlimit lowered{limit_, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        return handle;
    }

private:
    rlim_t limit_;
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace

TEST(DetailsWorkbook, HoldsTheHeadingRowThenOneRowPerMemberWithNumbersAsTextAndDatesAsDates) {
    TempFolder folder;
    const fs::path path = folder.path() / "测试群群(123456)成员详情.xlsx";
    const MemberDetails details = smallGroup();

    ASSERT_EQ(textOf(writeDetailsWorkbook(path, details)), "");

    const auto book = readWorkbook(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheetName, "成员详情");
    ASSERT_EQ(book->rows.size(), 4u);
    const std::vector<std::string> headings = {"",     "序号",     "昵称",    "群名片",
                                               "QQ号", "入群时间", "最后发言"};
    // The empty first heading is still a bold cell but holds no text, so isText is expected to be
    // false there.
    for (std::size_t c = 0; c < headings.size(); ++c) {
        SCOPED_TRACE(headings[c]);
        EXPECT_EQ(book->at(0, c).isText, !headings[c].empty());
        EXPECT_EQ(book->at(0, c).text, headings[c]);
        EXPECT_TRUE(book->at(0, c).bold);
    }
    EXPECT_EQ(book->frozenTopLeft, "A2");
    // Seven columns, A to G, and four rows: the headings and three members.
    EXPECT_EQ(book->autoFilter, "A1:G4");

    // Numbers stay text, exactly as the page shows them but for the spaces around them.
    const std::string numbers[] = {"10001", "10002", "00123"};
    // Row 0 is the heading row, so member r is compared with numbers[r - 1]. "00123" would lose
    // its zeros if it were stored as a number, and " 10002 " loses only its spaces.
    for (std::size_t r = 1; r <= 3; ++r) {
        EXPECT_TRUE(book->at(r, 4).isText) << r;
        EXPECT_EQ(book->at(r, 4).text, numbers[r - 1]);
        EXPECT_FALSE(book->at(r, 4).bold);
    }
    EXPECT_EQ(book->at(2, 2).text, "Zoë 😀");
    // An empty card in a member's row leaves no cell at all, just like a cell that the row lacks.
    EXPECT_FALSE(book->at(2, 3).present);
    EXPECT_FALSE(book->at(3, 6).present);  // the cell the row lacks
    // Text in a date column that is no date stays as the page shows it.
    EXPECT_EQ(book->at(2, 6).text, "刚刚");

    EXPECT_FALSE(book->at(1, 5).isText);
    EXPECT_EQ(book->at(1, 5).number, k2021March4);
    EXPECT_EQ(book->at(1, 5).numberFormat, "yyyy-mm-dd");
    EXPECT_FALSE(book->at(1, 6).isText);
    // 10:20:30 is 37230 seconds, about 0.4309 of a day, so the cell holds about 44687.4309. The
    // fraction is not exact in binary, hence the looser comparison than for the whole day above.
    EXPECT_DOUBLE_EQ(book->at(1, 6).number, k2022May6 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
    EXPECT_EQ(book->at(1, 6).numberFormat, "yyyy-mm-dd hh:mm:ss");

    // The library pads each width a little; none falls short of what the content needs.
    const std::vector<double> widths = detailColumnWidths(details);
    // The loop below indexes both lists by the same column, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(book->widths.size(), widths.size());
    for (std::size_t c = 0; c < widths.size(); ++c) {
        EXPECT_GE(book->widths[c], widths[c]) << c;
        EXPECT_LT(book->widths[c], widths[c] + 1) << c;
    }
}

// With no members the filter still covers the heading row, and the sheet has no other row.
TEST(DetailsWorkbook, AGroupWithoutMembersGetsItsHeadingRowAlone) {
    TempFolder folder;
    const fs::path path = folder.path() / "a.xlsx";
    ASSERT_EQ(textOf(writeDetailsWorkbook(path, detailsOf({"昵称", "QQ号"}, {}))), "");
    const auto book = readWorkbook(path);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->rows.size(), 1u);
    EXPECT_EQ(book->at(0, 1).text, "QQ号");
    EXPECT_EQ(book->autoFilter, "A1:B1");
}

TEST(DetailsWorkbook, ANewRunReplacesTheWorkbookAndAFailedOneLeavesItAsItWas) {
    TempFolder folder;
    const fs::path path = folder.path() / "测试群群(123456)成员详情.xlsx";
    ASSERT_EQ(textOf(writeDetailsWorkbook(path, detailsOf({"QQ号"}, {{"1"}}))), "");
    ASSERT_EQ(textOf(writeDetailsWorkbook(path, smallGroup())), "");
    // The exact bytes are kept, so that the check after the failed write notices any change, not
    // just one that alters the rows.
    const std::string good = readBytes(path);
    EXPECT_EQ(readWorkbook(path)->rows.size(), 4u);

    // The RoomFor is a temporary that goes at the end of the comparison, so the normal limit is
    // back before the folder is examined. The table has one member, so a replaced workbook would
    // differ from the good one.
    EXPECT_EQ(textOf(writeDetailsWorkbook(path, detailsOf({"QQ号"}, {{"1"}}), RoomFor(1000))),
              "文件超出了系统允许的大小");

    EXPECT_EQ(readBytes(path), good);
    // The failed attempt must not leave a partly written file beside the workbook.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{path.filename().string()});
}

TEST(DetailsWorkbook, SaysWhyItCouldNotBeWritten) {
    TempFolder folder;
    const fs::path inTheWay = folder.path() / "a.xlsx";
    fs::create_directory(inTheWay);
    // The file inside makes the folder non-empty, and it shows afterwards whether the writer
    // removed anything to make room.
    writeBytes(inTheWay / "keep.txt", "kept");

    const struct {
        const char* what;
        fs::path path;
        std::string problem;
    } cases[] = {
        {"a folder where the workbook goes", inTheWay, "同名的文件夹占着它的位置"},
        {"no result folder", folder.path() / "QQ群成员详情(Excel)" / "a.xlsx",
         "文件夹“QQ群成员详情(Excel)”不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(writeDetailsWorkbook(c.path, smallGroup())), c.problem);
    }
    EXPECT_EQ(readBytes(inTheWay / "keep.txt"), "kept");
    // Neither a leftover file nor the missing result folder may have appeared.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.xlsx"});
}

// Members choose their own cards; a workbook keeps them as text cells, so that no spreadsheet
// runs one as a formula.
TEST(DetailsWorkbook, CardsThatLookLikeFormulasAreStringCells) {
    const std::vector<std::string> cards = {"=1+1",
                                            "@SUM(1,2)",
                                            "+1+1",
                                            "-1+1",
                                            "=HYPERLINK(\"http://x\"&A1,\"点我\")",
                                            "=cmd|' /C calc'!A0"};
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // The second column takes the cards in reverse, so each card is tried in both columns: the
        // first row pairs cards[0] with cards[5].
        rows.push_back({cards[i], cards[cards.size() - 1 - i], std::to_string(10001 + i)});
    }
    TempFolder folder;
    const fs::path path = folder.path() / "a.xlsx";
    ASSERT_EQ(textOf(writeDetailsWorkbook(path, detailsOf({"昵称", "群名片", "QQ号"}, rows))), "");

    const auto book = readWorkbook(path);
    ASSERT_TRUE(book);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            SCOPED_TRACE(rows[r][c]);
            EXPECT_TRUE(book->at(r + 1, c).isText);  // t="s" or t="inlineStr"
            EXPECT_EQ(book->at(r + 1, c).text, rows[r][c]);
        }
    }
    // Nor does any sheet of the workbook hold a formula made of a card.
    unzFile zip = unzOpen64(path.c_str());
    ASSERT_TRUE(zip);
    int sheets = 0;
    // Sheets are numbered from 1 without gaps, so the first name that is not in the archive ends
    // the search.
    for (int n = 1;; ++n) {
        const std::string name = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
        const auto xml = workbook_reader::part(zip, name.c_str());
        if (!xml) {
            break;
        }
        ++sheets;
        tinyxml2::XMLDocument sheet;
        ASSERT_EQ(sheet.Parse(xml->c_str()), tinyxml2::XML_SUCCESS) << name;
        const auto* data = sheet.RootElement()->FirstChildElement("sheetData");
        for (const auto* row = data ? data->FirstChildElement("row") : nullptr; row;
             row = row->NextSiblingElement("row")) {
            for (const auto* cell = row->FirstChildElement("c"); cell;
                 cell = cell->NextSiblingElement("c")) {
                const auto* formula = cell->FirstChildElement("f");
                // GetText gives null for an element without text, which must not reach
                // std::string.
                const std::string text = formula && formula->GetText() ? formula->GetText() : "";
                for (const std::string& card : cards) {
                    // The file format stores a formula without its leading equals sign, so the
                    // card's first character is dropped before the search: "=1+1" would show up as
                    // "1+1".
                    EXPECT_FALSE(formula && text.find(card.substr(1)) != std::string::npos)
                        << name << " " << cell->Attribute("r") << ": " << text;
                }
            }
        }
    }
    unzClose(zip);
    // Had no sheet been found, the loop would have checked nothing and passed.
    EXPECT_GE(sheets, 1);
}
