#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "extract/MemberDetails.h"
#include "platform/FileReplace.h"

struct lxw_workbook;

// The sheet that holds the members in the details workbook.
inline constexpr const char* kDetailsSheetName = "成员详情";

// Writes the details as an .xlsx workbook: the headings in a bold, frozen first row with an
// auto-filter, then one row per member; dates as date cells, everything else as text. The
// workbook is put together in the system's temporary folder and then replaces `path` the way
// every result file is replaced, so that a failed write leaves what stood there as it was.
// Returns why the workbook could not be written, in Chinese, or nothing when it was.
std::string writeDetailsWorkbook(const std::filesystem::path& path, const MemberDetails& details);
std::string writeDetailsWorkbook(const std::filesystem::path& path, const MemberDetails& details,
                                 const FileOpener& opener);

// Puts a workbook together with `fill`, which returns the first error of the workbook library
// (0 for none), and replaces `path` with it as the details workbook is replaced. Returns why it
// could not be written, in Chinese, or nothing when it was.
std::string writeWorkbookFile(const std::filesystem::path& path,
                              const std::function<int(lxw_workbook*)>& fill);
