#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/MembershipChanges.h"
#include "members/MemberFacts.h"
#include "platform/FileReplace.h"
#include "platform/Result.h"
#include "results/MemberDetails.h"

// The sheets the membership history adds after the members in a run's details workbook.
inline constexpr const char* kChangesSheetName = "成员变动";
inline constexpr const char* kActivitySheetName = "活跃度";

// What the membership history adds to a run's details workbook.
struct MembershipSheets {
    // The changes since the group's previous complete run. Nothing on the group's first run:
    // there is nothing to compare with, and the workbook then has no "成员变动" sheet rather
    // than an empty one that would read as "nothing changed".
    std::optional<std::vector<MemberChange>> changes;
    // The run's members, for "活跃度".
    MemberSnapshot members;
    // The day of the run, from which "活跃度" counts the days.
    DetailDate runDay;
    // The members the service's answers stated, where they were heard: "活跃度" then goes by
    // their exact times and shows each member's role.
    std::optional<std::vector<MemberFacts>> facts = std::nullopt;
};

// The columns of "活跃度": number, card, nick, last message, days since it, join date, days
// since joining, level; with the service's answers, the role after the nick.
std::vector<std::string> activityHeadings(bool withRoles = false);

// The details workbook with the history's sheets after the first, which is written exactly as
// the details alone: "成员变动" (when there are changes to show, one row each, in
// changeHeadings()'s columns) and "活跃度" (every member, the longest silent first, the days as
// numbers). Both have their headings bold in a frozen first row with an auto-filter, and dates as
// date cells.
Result<void> writeDetailsWorkbook(const std::filesystem::path& path, const MemberDetails& details,
                                  const MembershipSheets& sheets);
Result<void> writeDetailsWorkbook(const std::filesystem::path& path, const MemberDetails& details,
                                  const MembershipSheets& sheets, const FileOpener& opener);

// A workbook of the "成员变动" sheet alone, for two runs picked in the history window.
Result<void> writeChangesWorkbook(const std::filesystem::path& path,
                                  const std::vector<MemberChange>& changes);
