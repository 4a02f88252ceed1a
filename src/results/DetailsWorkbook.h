#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "members/MemberFacts.h"
#include "platform/FileReplace.h"
#include "platform/Result.h"
#include "results/MemberDetails.h"

struct lxw_workbook;

// The sheet that holds the members in the details workbook.
inline constexpr const char* kDetailsSheetName = "成员详情";
// Writes the details as an .xlsx workbook: the headings in a bold, frozen first row with an
// auto-filter, then one row per member; dates as date cells, everything else as text. The
// workbook is put together in the system's temporary folder and then replaces `path` the way
// every result file is replaced, so that a failed write leaves what stood there as it was.
// A failure carries why the workbook could not be written, in Chinese, as its reason.
Result<void> writeDetailsWorkbook(const std::filesystem::path& path, const MemberDetails& details);
Result<void> writeDetailsWorkbook(const std::filesystem::path& path, const MemberDetails& details,
                                  const FileOpener& opener);

// Adds a sheet of the table to a workbook being put together: the headings bold in a frozen first
// row with an auto-filter, one row per table row; dates as date cells, a whole number in one of
// the `numeric` columns or of the table's number columns as a number, everything else as text. The
// first error of the workbook library, or 0.
int fillTableSheet(lxw_workbook* workbook, const char* name, const MemberDetails& table,
                   const std::set<std::size_t>& numeric = {});

// Puts a workbook together with `fill`, which returns the first error of the workbook library
// (0 for none), and replaces `path` with it as the details workbook is replaced. A failure
// carries why it could not be written, in Chinese, as its reason.
Result<void> writeWorkbookFile(const std::filesystem::path& path,
                               const std::function<int(lxw_workbook*)>& fill);
Result<void> writeWorkbookFile(const std::filesystem::path& path,
                               const std::function<int(lxw_workbook*)>& fill,
                               const FileOpener& opener);
