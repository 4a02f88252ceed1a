#include "extract/DetailsWorkbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "extract/WriteProblem.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"

#ifdef _WIN32
#include <process.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A new, empty file of this process's own in the temporary folder; made with a name no one else
// can have taken, as that folder is shared with every user.
std::optional<fs::path> createPrivateFile(const fs::path& folder) {
#ifdef _WIN32
    return folder / ("orvanta-details-" + std::to_string(_getpid()) + ".xlsx");
#else
    std::string name = (folder / "orvanta-details-XXXXXX").string();
    const int handle = ::mkstemp(name.data());
    if (handle < 0) {
        return std::nullopt;
    }
    ::close(handle);
    return fs::path(name);
#endif
}

// Writes every cell; the first error the library reports, or success.
lxw_error fillSheet(lxw_workbook* workbook, const MemberDetails& details) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, kDetailsSheetName);
    if (!sheet) {
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    }
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);
    format_set_num_format(heading, "@");
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_format* day = workbook_add_format(workbook);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format* minute = workbook_add_format(workbook);
    format_set_num_format(minute, "yyyy-mm-dd hh:mm");
    lxw_format* second = workbook_add_format(workbook);
    format_set_num_format(second, "yyyy-mm-dd hh:mm:ss");

    const std::size_t columns = details.headings.size();
    if (columns == 0) {
        return LXW_NO_ERROR;
    }
    if (columns > LXW_COL_MAX || details.members.size() >= LXW_ROW_MAX) {
        return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    }
    lxw_error error = LXW_NO_ERROR;
    const auto note = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR) {
            error = result;
        }
    };
    for (std::size_t c = 0; c < columns; ++c) {
        note(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                    details.headings[c].c_str(), heading));
    }
    for (std::size_t r = 0; r < details.members.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        const std::vector<DetailCell>& member = details.members[r];
        for (std::size_t c = 0; c < member.size() && c < columns; ++c) {
            const DetailCell& cell = member[c];
            const auto column = static_cast<lxw_col_t>(c);
            if (cell.date) {
                lxw_datetime when{cell.date->year,   cell.date->month,
                                  cell.date->day,    cell.date->hour,
                                  cell.date->minute, static_cast<double>(cell.date->second)};
                lxw_format* format = cell.date->precision == DetailDate::Precision::Day ? day
                                     : cell.date->precision == DetailDate::Precision::Minute
                                         ? minute
                                         : second;
                note(worksheet_write_datetime(sheet, row, column, &when, format));
            } else if (!cell.text.empty()) {
                note(worksheet_write_string(sheet, row, column, cell.text.c_str(), text));
            }
        }
    }
    const std::vector<double> widths = detailColumnWidths(details);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const auto column = static_cast<lxw_col_t>(c);
        note(worksheet_set_column(sheet, column, column, widths[c], nullptr));
    }
    const auto lastRow = static_cast<lxw_row_t>(details.members.size());
    const auto lastColumn = static_cast<lxw_col_t>(columns - 1);
    worksheet_freeze_panes(sheet, 1, 0);
    note(worksheet_autofilter(sheet, 0, 0, lastRow, lastColumn));
    // Member numbers are kept as text on purpose; the spreadsheet should not flag them.
    char range[32];
    lxw_rowcol_to_range(range, 0, 0, lastRow, lastColumn);
    note(worksheet_ignore_errors(sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, range));
    return error;
}

// Puts the workbook together in a private file of the system's temporary folder and hands its
// bytes to `replace`.
std::string writeWorkbook(const fs::path& path, const std::function<lxw_error(lxw_workbook*)>& fill,
                          const std::function<std::error_code(std::string_view)>& replace) {
    const fs::path folder = path.parent_path();
    std::error_code ec;
    const fs::file_status standing = fs::status(path, ec);
    if (fs::is_directory(standing)) {
        return writeProblemText(std::make_error_code(std::errc::is_a_directory), folder);
    }
    if (fs::exists(standing) && !fs::is_regular_file(standing)) {
        return "同名的特殊文件占着它的位置";
    }
    if (!fs::is_directory(folder, ec)) {
        return writeProblemText(std::make_error_code(std::errc::no_such_file_or_directory), folder);
    }

    const fs::path temporaryFolder = fs::temp_directory_path(ec);
    if (ec) {
        return "找不到系统的临时文件夹";
    }
    const std::optional<fs::path> assembled = createPrivateFile(temporaryFolder);
    if (!assembled) {
        return "临时文件无法写入（" +
               writeProblemText(std::error_code(errno, std::generic_category()), temporaryFolder) +
               "）";
    }
    // The library takes file names as UTF-8 (on Windows it widens them itself), so a temporary
    // folder under a Chinese user name works too.
    lxw_workbook* workbook = workbook_new(utf8FromPath(*assembled).c_str());
    if (!workbook) {
        fs::remove(*assembled, ec);
        return "内存不足";
    }
    const lxw_error filled = fill(workbook);
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    const int closeErrno = errno;
    std::optional<std::string> bytes;
    if (filled == LXW_NO_ERROR && closed == LXW_NO_ERROR) {
        bytes = readFileBytes(*assembled);
    }
    fs::remove(*assembled, ec);
    if (filled != LXW_NO_ERROR) {
        return std::string("生成工作簿时出错（") + lxw_strerror(filled) + "）";
    }
    if (closed != LXW_NO_ERROR) {
        return closeErrno != 0
                   ? "临时文件无法写入（" +
                         writeProblemText(std::error_code(closeErrno, std::generic_category()),
                                          temporaryFolder) +
                         "）"
                   : std::string("生成工作簿时出错（") + lxw_strerror(closed) + "）";
    }
    if (!bytes) {
        return "临时文件读不回来";
    }

    if (const std::error_code error = replace(*bytes)) {
        return writeProblemText(error, folder);
    }
    return {};
}

}  // namespace

std::string writeDetailsWorkbook(const fs::path& path, const MemberDetails& details) {
    return writeWorkbookFile(path, [&details](lxw_workbook* workbook) {
        return static_cast<int>(fillSheet(workbook, details));
    });
}

std::string writeDetailsWorkbook(const fs::path& path, const MemberDetails& details,
                                 const FileOpener& opener) {
    return writeWorkbook(
        path, [&details](lxw_workbook* workbook) { return fillSheet(workbook, details); },
        [&path, &opener](std::string_view bytes) { return replaceFile(path, bytes, opener); });
}

std::string writeWorkbookFile(const fs::path& path, const std::function<int(lxw_workbook*)>& fill) {
    return writeWorkbook(
        path, [&fill](lxw_workbook* workbook) { return static_cast<lxw_error>(fill(workbook)); },
        [&path](std::string_view bytes) { return replaceFile(path, bytes); });
}
