#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "history/MemberHistory.h"
#include "platform/Result.h"
#include "results/MemberDetails.h"

// The sheet of a group's runs in its history workbook; its changes go into "成员变动".
inline constexpr const char* kRunsSheetName = "历次提取";
// The sheet of a search for members.
inline constexpr const char* kStaysSheetName = "查找成员";

// "成员历史 <群名>(<群号>).xlsx", the group's whole history; characters no file name may hold
// are left out of the group name.
std::string groupHistoryFileName(std::string_view groupName, std::string_view groupNumber);
// "成员历史 <群名>(<群号>).png", the picture of the group's charts.
std::string groupChartFileName(std::string_view groupName, std::string_view groupNumber);
// "查找成员 <文本>.xlsx", for the text searched.
std::string memberSearchFileName(std::string_view searched);

// One row per run: its time, the group's name then, the members read and the counts of its
// changes, which a group's first run leaves empty.
MemberDetails runsTable(const std::vector<RunChanges>& history);
// One row per change, each after the time of the run it came with, in the columns of
// changeHeadings().
MemberDetails groupChangesTable(const std::vector<RunChanges>& history);

// The columns a member's stay is shown in, in the search's table and its workbook: the
// member's number, the group, whether the member is still in it, the first and last run that
// saw them, the join date the page showed, the run that found them gone, and the cards and
// nicks they had.
std::vector<std::string> stayHeadings();
std::vector<std::string> stayCells(const MemberStay& stay);

// The group's history as a workbook: "历次提取" and "成员变动", both with their headings bold in a
// frozen first row with an auto-filter, times as date cells and counts as numbers.
Result<void> writeGroupHistoryWorkbook(const std::filesystem::path& path,
                                       const std::vector<RunChanges>& history);
// The stays a search found as a workbook of one sheet, "查找成员".
Result<void> writeMemberSearchWorkbook(const std::filesystem::path& path,
                                       const std::vector<MemberStay>& stays);
