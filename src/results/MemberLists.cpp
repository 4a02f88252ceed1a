#include "results/MemberLists.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/Blanks.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kRecordEnd = "。";

std::string cellText(std::string_view raw) {
    // Spaces only: the lists have always turned a cell's line breaks, at its ends too, into
    // spaces, and their readers rely on that format.
    raw = withoutBlanks(raw, " ");
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' || raw[i] == '\n') {
            text += ' ';
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
        } else {
            text += raw[i];
        }
    }
    return text;
}

// A cell the row lacks counts as an empty text.
std::string cellTextOrEmpty(const std::optional<std::string>& cell) {
    return cell ? cellText(*cell) : std::string();
}

std::string removeAll(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, start)) {
        result.append(text.substr(start, at - start));
        start = at + part.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string recordLine(const MemberCells& row) {
    std::string line;
    for (const auto* cell : {&row.nickname, &row.card, &row.number}) {
        if (*cell) {
            line.append(cellText(**cell)).append(",");
        }
    }
    if (!line.empty()) {
        line.pop_back();
    }
    return line.append(kRecordEnd);
}

struct SheetFields {
    std::string nickname;
    std::string card;
    std::string number;
};

bool startsFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@';
}

// One tab-separated cell of a sheet. A tab inside the text would move the next column, so it
// becomes a space. Spreadsheets opening the sheet run a cell that starts with "=", "+", "-" or
// "@" as a formula, and members choose their own names: such a cell gets a leading "'", which
// makes Excel and WPS take it as text. A spreadsheet also starts a new row at a lone CR or LF,
// which a card file of an earlier run may hold, so the text after one is guarded the same way.
std::string sheetCell(std::string_view text) {
    std::string cell;
    cell.reserve(text.size() + 1);
    bool rowStart = true;
    for (const char c : text) {
        if (rowStart && startsFormula(c)) {
            cell += '\'';
        }
        cell += c == '\t' ? ' ' : c;
        rowStart = c == '\r' || c == '\n';
    }
    return cell;
}

std::string sheetLine(const SheetFields& fields, std::string_view numberEnd) {
    return sheetCell(fields.nickname) + '\t' + sheetCell(fields.card) + '\t' +
           sheetCell(fields.number + std::string(numberEnd));
}

SheetFields fieldsOfRecord(std::string_view line) {
    if (line.ends_with(kRecordEnd)) {
        line.remove_suffix(kRecordEnd.size());
    }
    const std::size_t lastComma = line.rfind(',');
    if (lastComma == std::string_view::npos) {
        return {{}, {}, std::string(line)};
    }
    const std::string_view names = line.substr(0, lastComma);
    const std::size_t firstComma = names.find(',');
    SheetFields fields;
    fields.number = line.substr(lastComma + 1);
    fields.nickname = names.substr(0, firstComma);
    if (firstComma != std::string_view::npos) {
        fields.card = names.substr(firstComma + 1);
    }
    return fields;
}

std::vector<std::string_view> splitAtCrLf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find(kCrLf); at != std::string_view::npos;
         at = text.find(kCrLf, start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + kCrLf.size();
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::string sheetFromRows(const MemberRows& rows, std::string_view numberEnd) {
    std::string text;
    for (const MemberCells& row : rows) {
        if (row.number) {
            text.append(sheetLine({cellTextOrEmpty(row.nickname), cellTextOrEmpty(row.card),
                                   cellTextOrEmpty(row.number)},
                                  numberEnd))
                .append(kCrLf);
        }
    }
    // The card file these rows were written to ends with the empty line of its own write.
    return text.append(kCrLf);
}

std::string sheetFromCard(std::string_view cardText, std::string_view numberEnd) {
    std::string text;
    bool first = true;
    for (const std::string_view line : splitAtCrLf(cardText)) {
        if (!first) {
            text.append(kCrLf);
        }
        first = false;
        if (!line.empty()) {
            text.append(sheetLine(fieldsOfRecord(line), numberEnd));
        }
    }
    return text;
}

}  // namespace

ScanLists buildScanLists(const MemberRows& rows, ScanVariant variant, std::string_view mailSuffix) {
    ScanLists lists;
    for (const MemberCells& row : rows) {
        if (!row.number) {
            continue;
        }
        lists.emails.append(cellText(*row.number)).append(mailSuffix).append(kCrLf);
        if (variant == ScanVariant::Staged) {
            lists.nicknames.append(cellTextOrEmpty(row.nickname)).append(kCrLf);
            lists.cards.append(cellTextOrEmpty(row.card)).append(kCrLf);
        } else {
            lists.records.append(recordLine(row)).append(kCrLf);
        }
    }
    lists.numbers = removeAll(lists.emails, mailSuffix);
    return lists;
}

StagedLines composeStagedLines(std::string_view nickname, std::string_view card,
                               std::string_view number, std::string_view mailSuffix) {
    if (number.empty()) {
        return {};
    }
    std::string names(nickname);
    if (!card.empty()) {
        names.append("(").append(card).append(")");
    }
    std::string cardLine = names + "：" + std::string(number);
    std::string numberSheet = sheetCell(names) + '\t' + sheetCell(number);
    std::string emailSheet =
        sheetCell(names) + '\t' + sheetCell(std::string(number) + std::string(mailSuffix));
    return {std::move(cardLine), std::move(numberSheet), std::move(emailSheet)};
}

std::string emailSheetText(const MemberRows& rows, std::string_view mailSuffix) {
    return sheetFromRows(rows, mailSuffix);
}

std::string numberSheetText(const MemberRows& rows) {
    return sheetFromRows(rows, {});
}

std::string emailSheetTextFromCard(std::string_view cardText, std::string_view mailSuffix) {
    return sheetFromCard(cardText, mailSuffix);
}

std::string numberSheetTextFromCard(std::string_view cardText) {
    return sheetFromCard(cardText, {});
}
