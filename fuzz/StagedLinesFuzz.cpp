// One pass of the staged read-back: the lines of the three staging files to card and sheets.

#include "FuzzSupport.h"
#include "Settings.h"
#include "results/MemberLists.h"

// The lines a (second name), b (third name) and c (number), separated by 0x1F; a line the input
// lacks is empty. A staging file's line never holds a CR.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    if (input.find('\r') != std::string_view::npos) {
        return 0;
    }
    const std::vector<std::string_view> pieces = fuzz::splitAt(input, fuzz::kUnitSeparator);
    const auto line = [&](std::size_t i) {
        return i < pieces.size() ? pieces[i] : std::string_view();
    };
    const std::string_view a = line(0);
    const std::string_view b = line(1);
    const std::string_view c = line(2);

    const StagedLines lines = composeStagedLines(a, b, c, kMailSuffix);
    if (c.empty()) {
        FUZZ_CHECK(lines == StagedLines{});
        return 0;
    }
    const std::string names =
        b.empty() ? std::string(a) : std::string(a) + "(" + std::string(b) + ")";
    FUZZ_CHECK(lines.card == names + "：" + std::string(c));
    // A sheet line has two columns, the names and the number, whatever the names hold.
    const std::vector<std::string_view> columns = fuzz::splitAt(lines.numberSheet, '\t');
    const std::vector<std::string_view> emailColumns = fuzz::splitAt(lines.emailSheet, '\t');
    FUZZ_CHECK(columns.size() == 2 && emailColumns.size() == 2);
    if (columns.size() == 2 && emailColumns.size() == 2) {
        FUZZ_CHECK(fuzz::isSheetCellOf(columns[0], names));
        FUZZ_CHECK(fuzz::isSheetCellOf(columns[1], c));
        FUZZ_CHECK(emailColumns[0] == columns[0]);
        FUZZ_CHECK(fuzz::isSheetCellOf(emailColumns[1], std::string(c) + std::string(kMailSuffix)));
    }
    return 0;
}
