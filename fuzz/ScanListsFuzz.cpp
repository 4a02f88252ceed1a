// The page's member rows to the lists of a scan, both variants, and the sheets of the rows.

#include "FuzzSupport.h"
#include "Settings.h"
#include "platform/AnsiText.h"
#include "results/MemberLists.h"

namespace {

// The lines of a list as its staging file gives them back: written as GBK, read line by line.
std::vector<std::string> readBack(const std::string& list) {
    return splitLines(decodeAnsi(encodeAnsi(list)));
}

// Every line of a list ends with CR LF, and a member is exactly one line.
void checkList(const std::string& list, std::size_t members) {
    const std::vector<std::string_view> pieces = fuzz::crLfPieces(list);
    FUZZ_CHECK(pieces.size() == members + 1 && pieces.back().empty());
    FUZZ_CHECK(readBack(list).size() == members);
}

bool hasEveryCellWithoutSeparators(const MemberRows& rows) {
    for (const MemberCells& row : rows) {
        for (const auto* cell : {&row.nickname, &row.card, &row.number}) {
            if (row.number && (!*cell || (*cell)->find(',') != std::string::npos ||
                               (*cell)->find("。") != std::string::npos)) {
                return false;
            }
        }
    }
    return true;
}

// The sheets of the rows: a line of three columns per member, then the card file's empty line.
void checkSheets(const MemberRows& rows, const ScanLists& lists, std::size_t members) {
    const std::string emailSheet = emailSheetText(rows, kMailSuffix);
    const std::string numberSheet = numberSheetText(rows);
    const auto emailLines = fuzz::crLfPieces(emailSheet);
    const auto numberLines = fuzz::crLfPieces(numberSheet);
    const auto addresses = fuzz::crLfPieces(lists.emails);
    FUZZ_CHECK(emailLines.size() == members + 2 && numberLines.size() == members + 2);
    for (std::size_t i = 0; i < members && i < emailLines.size() && i < numberLines.size(); ++i) {
        const auto numberColumns = fuzz::splitAt(numberLines[i], '\t');
        const auto emailColumns = fuzz::splitAt(emailLines[i], '\t');
        FUZZ_CHECK(numberColumns.size() == 3 && emailColumns.size() == 3);
        FUZZ_CHECK(numberLines[i].find_first_of("\r\n") == std::string_view::npos);
        for (const auto& columns : {numberColumns, emailColumns}) {
            for (const std::string_view cell : columns) {
                FUZZ_CHECK(!fuzz::runsAsFormula(cell));
            }
        }
        if (numberColumns.size() == 3 && emailColumns.size() == 3) {
            FUZZ_CHECK(emailColumns[0] == numberColumns[0] && emailColumns[1] == numberColumns[1]);
            // The address column is the member's own address.
            FUZZ_CHECK(fuzz::isSheetCellOf(emailColumns[2], addresses[i]));
        }
    }
    FUZZ_CHECK(emailLines[members].empty() && numberLines[members].empty());

    // A card file of the same rows converts to the same sheets, as long as no name holds a
    // separator of the record line.
    if (hasEveryCellWithoutSeparators(rows)) {
        const std::string card = lists.records + "\r\n";
        FUZZ_CHECK(emailSheetTextFromCard(card, kMailSuffix) == emailSheet);
        FUZZ_CHECK(numberSheetTextFromCard(card) == numberSheet);
    }
}

// The staged read-back pairs the i-th lines of the three staging files; each pass must pair a
// member's names with that member's own number.
void checkStagedReadBack(const ScanLists& lists, std::size_t members) {
    const std::vector<std::string> names2 = readBack(lists.nicknames);
    const std::vector<std::string> names3 = readBack(lists.cards);
    const std::vector<std::string> numbers = readBack(lists.numbers);
    FUZZ_CHECK(names2.size() == members && names3.size() == members && numbers.size() == members);
    for (std::size_t i = 0;
         i < members && i < names2.size() && i < names3.size() && i < numbers.size(); ++i) {
        const StagedLines lines = composeStagedLines(names2[i], names3[i], numbers[i], kMailSuffix);
        if (!numbers[i].empty()) {
            FUZZ_CHECK(fuzz::isSheetCellOf(
                std::string_view(lines.numberSheet).substr(lines.numberSheet.rfind('\t') + 1),
                numbers[i]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemberRows rows = fuzz::memberRowsFrom(fuzz::bytesOf(data, size));
    std::size_t members = 0;
    for (const MemberCells& row : rows) {
        members += row.number ? 1 : 0;
    }

    const ScanLists staged = buildScanLists(rows, ScanVariant::Staged, kMailSuffix);
    checkList(staged.emails, members);
    checkList(staged.numbers, members);
    checkList(staged.nicknames, members);
    checkList(staged.cards, members);
    FUZZ_CHECK(staged.records.empty());
    for (const std::string_view address : fuzz::crLfPieces(staged.emails)) {
        FUZZ_CHECK(address.empty() || address.ends_with(kMailSuffix));
    }
    checkStagedReadBack(staged, members);

    const ScanLists record = buildScanLists(rows, ScanVariant::Record, kMailSuffix);
    FUZZ_CHECK(record.emails == staged.emails);
    FUZZ_CHECK(record.numbers == staged.numbers);
    checkList(record.records, members);
    for (const std::string& line : readBack(record.records)) {
        FUZZ_CHECK(line.ends_with("。"));
    }
    FUZZ_CHECK(record.nicknames.empty() && record.cards.empty());
    checkSheets(rows, record, members);
    return 0;
}
