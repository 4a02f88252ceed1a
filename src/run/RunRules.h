#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/GroupRoles.h"
#include "page/MemberAnswers.h"
#include "page/PageText.h"
#include "platform/Result.h"
#include "results/ResultStore.h"
#include "results/ResultWriter.h"

// The rules that pace and report an extraction run, apart from the window.

inline constexpr std::string_view kReadyPrefix = "准备提取 ";
inline constexpr std::string_view kStartingPrefix = "开始提取 ";
inline constexpr std::string_view kLoadingPrefix = "正在提取 ";
inline constexpr std::string_view kFinishingPrefix = "提取进度 ";

// The first panel of the status bar: a prefix, the bar's value and " %".
std::string statusText(std::string_view prefix, int barValue);

// The lines of a message box are joined by a carriage return alone.
std::string notLoggedInMessage();
std::string missingNumberMessage();

// How many scroller ticks the page-loading wait waits for: one per ten members, plus one.
int scrollStepTarget(int memberCount);

// Whether the scroller may advance the bar: it climbs to the member count divided by 21. A
// member count that is no number does not hold the bar back.
bool progressBoundPassed(std::string_view memberCount, std::string_view groupNumber, int barValue);

// The completion report shown at the end of a run.
std::string completionReport(std::string_view appFolder, std::string_view memberCount,
                             char separator = kNativeSeparator);

// Why the details workbook at `workbook` could not be written, in the user's words.
std::string workbookProblemText(const Error& error, const std::filesystem::path& workbook);

// The report with one more line when the details workbook could not be written, saying why.
std::string withWorkbookProblem(std::string report, const std::optional<Error>& workbookError,
                                const std::filesystem::path& workbook);

// The report of a run whose read gave fewer members than the page showed. `earlierKept` says
// that the group's earlier result files were left as they were; otherwise what was read was
// written to the usual folders.
// A count the page never showed for the group is left out.
std::string cutShortReport(std::string_view appFolder, int rowsRead,
                           std::optional<int> membersShown, bool earlierKept,
                           char separator = kNativeSeparator);

// Whether the refusal is the service's rule that only a group's owner and admins may read its
// members: said so, or any refusal of a group the account only joined, whatever its shape.
bool ownersAndAdminsOnly(const Refusal& refusal, std::optional<GroupRole> role);

// What the user is told of a refusal; the account's role in the group, where known, says whether
// the owners-and-admins rule is the likely cause.
std::string refusalMessage(const Refusal& refusal, std::optional<GroupRole> role = std::nullopt);

// A group as the reports name it: “name”（number，role）, the role left out where unknown.
std::string groupLabel(std::string_view name, std::string_view number,
                       std::optional<GroupRole> role);

// The report of a run the member service refused before a single member came: which group, why,
// and that nothing was written.
std::string refusedReport(std::string_view groupLabel, const Refusal& refusal,
                          std::optional<GroupRole> role, bool earlierKept);

// Why a run whose table and the service's answers disagree is taken as short.
std::string answersDisagreeMessage(int rowsRead, int membersAnswered);
// The same where the answers told who came: how many members of the table no answer stated, and
// how many the answers stated that the table does not hold.
std::string membersDisagreeMessage(int onlyInTable, int onlyInAnswers);

// The report with one more line per result file that could not be written, saying why, and per
// card file that could not be read for its sheets.
std::string withWriteFailures(std::string report, const WriteFailures& failures);

// Shown when the page moves to another group, or away from the member list, while a run loads.
std::string groupSwitchedMessage();
