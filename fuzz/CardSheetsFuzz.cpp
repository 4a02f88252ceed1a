// The conversion of a card file of an earlier run, which anything may have written, into the
// two sheets.

#include "FuzzSupport.h"
#include "Settings.h"
#include "results/MemberLists.h"

namespace {

constexpr std::string_view kRecordEnd = "。";

// The number of a record line: after its last ",", without the "。" that ends the record.
std::string_view numberOfRecord(std::string_view line) {
    if (line.ends_with(kRecordEnd)) {
        line.remove_suffix(kRecordEnd.size());
    }
    const std::size_t comma = line.rfind(',');
    return comma == std::string_view::npos ? line : line.substr(comma + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view card = fuzz::bytesOf(data, size);
    const std::string emailSheet = emailSheetTextFromCard(card, kMailSuffix);
    const std::string numberSheet = numberSheetTextFromCard(card);

    const auto records = fuzz::crLfPieces(card);
    const auto emailLines = fuzz::crLfPieces(emailSheet);
    const auto numberLines = fuzz::crLfPieces(numberSheet);
    // Line for line: a record gives one sheet line, an empty line stays empty.
    FUZZ_CHECK(emailLines.size() == records.size() && numberLines.size() == records.size());
    for (std::size_t i = 0; i < records.size() && i < emailLines.size() && i < numberLines.size();
         ++i) {
        if (records[i].empty()) {
            FUZZ_CHECK(emailLines[i].empty() && numberLines[i].empty());
            continue;
        }
        const std::vector<std::string_view> columns = fuzz::splitAt(numberLines[i], '\t');
        const std::vector<std::string_view> emailColumns = fuzz::splitAt(emailLines[i], '\t');
        FUZZ_CHECK(columns.size() == 3 && emailColumns.size() == 3);
        if (columns.size() != 3 || emailColumns.size() != 3) {
            continue;
        }
        const std::string_view number = numberOfRecord(records[i]);
        FUZZ_CHECK(fuzz::isSheetCellOf(columns[2], number));
        FUZZ_CHECK(columns[0].find(',') == std::string_view::npos);
        for (const std::string_view cell : columns) {
            FUZZ_CHECK(!fuzz::runsAsFormula(cell));
        }
        FUZZ_CHECK(emailColumns[0] == columns[0] && emailColumns[1] == columns[1]);
        FUZZ_CHECK(
            fuzz::isSheetCellOf(emailColumns[2], std::string(number) + std::string(kMailSuffix)));
    }
    return 0;
}
