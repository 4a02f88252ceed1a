#pragma once

#include <string>
#include <string_view>

#include "members/MemberTable.h"
#include "results/ResultStore.h"

// The lists one scan builds from the page's member rows. Every line of every list ends with
// CR LF, and a member is exactly one line of each list its variant fills.
struct ScanLists {
    std::string emails;
    std::string numbers;
    std::string nicknames;  // staged variant
    std::string cards;      // staged variant
    std::string records;    // record variant
};

// A row without its number cell is no member and adds nothing; a cell's text loses its leading
// and trailing spaces, and each line break in it becomes one space.
ScanLists buildScanLists(const MemberRows& rows, ScanVariant variant, std::string_view mailSuffix);

// What one read-back pass of the staged variant writes, from a (a line of nicknames), b (of
// cards) and c (of numbers); none of them carries a line end. A sheet line has two
// columns, the names and the number, so a tab inside them becomes a space there. In every sheet,
// a cell that starts with "=", "+", "-" or "@" is written with a leading "'", so that a
// spreadsheet shows it as text rather than running it as a formula; the lists and the card file
// keep the names as the page shows them.
struct StagedLines {
    std::string card;
    std::string numberSheet;
    std::string emailSheet;
    bool operator==(const StagedLines&) const = default;
};

StagedLines composeStagedLines(std::string_view a, std::string_view b, std::string_view c,
                               std::string_view mailSuffix);

// Record variant sheets. Each returns the whole sheet text that the card file's content (its
// records and the empty line its write adds) converts to; the sheet's own write then
// adds one more CR LF. Every line that holds a member has exactly three tab-separated columns:
// the two names and the number (the number with MailSuffix in the e-mail sheet).

// For the card file just written: the names come from the rows, so separators in them cannot
// move a column.
std::string emailSheetText(const MemberRows& rows, std::string_view mailSuffix);
std::string numberSheetText(const MemberRows& rows);

// For a card file of an earlier run, whose lines can only be split by rule: the number follows
// the line's last ",", and the first name ends at the first "," before it.
std::string emailSheetTextFromCard(std::string_view cardText, std::string_view mailSuffix);
std::string numberSheetTextFromCard(std::string_view cardText);
