#include "results/DetailsWorkbook.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/PrivateFile.h"
#include "results/WriteProblem.h"

namespace fs = std::filesystem;

namespace {

// The workbook's format of a number format, bold or not, made the first time a sheet asks for it.
// Each sheet's own copy would cost the library a look-up of all of the format's properties for
// every cell written with it: it remembers its index only in the first format of a kind.
lxw_format* formatOf(lxw_workbook* workbook, const char* numberFormat, bool bold) {
    lxw_format* format = nullptr;
    STAILQ_FOREACH(format, workbook->formats, list_pointers) {
        if (std::string_view(format->num_format) == numberFormat && (format->bold != 0) == bold) {
            return format;
        }
    }
    format = workbook_add_format(workbook);
    if (format) {
        format_set_num_format(format, numberFormat);
        if (bold) {
            format_set_bold(format);
        }
    }
    return format;
}

// Writes every cell of a sheet with the table's headings and rows; a whole number in one of the
// `numeric` columns as a number. The first error the library reports, or success.
lxw_error fillTable(lxw_workbook* workbook, const char* name, const MemberDetails& details,
                    const std::set<std::size_t>& numeric = {}) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name);
    if (!sheet) {
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    }
    lxw_format* heading = formatOf(workbook, "@", true);
    lxw_format* text = formatOf(workbook, "@", false);
    lxw_format* day = formatOf(workbook, "yyyy-mm-dd", false);
    lxw_format* minute = formatOf(workbook, "yyyy-mm-dd hh:mm", false);
    lxw_format* second = formatOf(workbook, "yyyy-mm-dd hh:mm:ss", false);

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
            } else if ((numeric.contains(c) || details.numberColumns.contains(c)) &&
                       !cell.text.empty()) {
                note(worksheet_write_number(sheet, row, column, std::stod(cell.text), nullptr));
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
// bytes to `replace`. Every failure carries its reason in the user's words.
Result<void> writeWorkbook(const fs::path& path,
                           const std::function<lxw_error(lxw_workbook*)>& fill,
                           const std::function<Result<void>(std::string_view)>& replace) {
    const fs::path folder = path.parent_path();
    std::error_code ec;
    const fs::file_status standing = fs::status(path, ec);
    if (fs::is_directory(standing)) {
        return Error(writeProblemText(std::make_error_code(std::errc::is_a_directory), folder));
    }
    if (fs::exists(standing) && !fs::is_regular_file(standing)) {
        return Error("同名的特殊文件占着它的位置");
    }
    if (!fs::is_directory(folder, ec)) {
        return Error(
            writeProblemText(std::make_error_code(std::errc::no_such_file_or_directory), folder));
    }

    const fs::path temporaryFolder = fs::temp_directory_path(ec);
    if (ec) {
        return Error("找不到系统的临时文件夹");
    }
    // The temporary folder is shared with every user, so the file is one this call created itself.
    const Result<fs::path> assembled = createPrivateFile(temporaryFolder, "orvanta-details-");
    if (!assembled) {
        return Error("临时文件无法写入（" + writeProblemText(assembled.error(), temporaryFolder) +
                     "）");
    }
    // The library takes file names as UTF-8 (on Windows it widens them itself), so a temporary
    // folder under a Chinese user name works too.
    // Rows go to the temporary folder as they are written, strings within their cells: a workbook
    // of tens of thousands of rows is then written in two thirds of the time.
    lxw_workbook_options options{LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook* workbook = workbook_new_opt(utf8FromPath(*assembled).c_str(), &options);
    if (!workbook) {
        fs::remove(*assembled, ec);
        return Error("内存不足");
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
        return Error(std::string("生成工作簿时出错（") + lxw_strerror(filled) + "）");
    }
    if (closed != LXW_NO_ERROR) {
        return Error(
            closeErrno != 0
                ? "临时文件无法写入（" +
                      writeProblemText(std::error_code(closeErrno, std::generic_category()),
                                       temporaryFolder) +
                      "）"
                : std::string("生成工作簿时出错（") + lxw_strerror(closed) + "）");
    }
    if (!bytes) {
        return Error("临时文件读不回来");
    }

    if (const Result<void> replaced = replace(*bytes); !replaced) {
        return Error(writeProblemText(replaced.error(), folder));
    }
    return {};
}

}  // namespace

int fillTableSheet(lxw_workbook* workbook, const char* name, const MemberDetails& table,
                   const std::set<std::size_t>& numeric) {
    return static_cast<int>(fillTable(workbook, name, table, numeric));
}

Result<void> writeDetailsWorkbook(const fs::path& path, const MemberDetails& details) {
    return writeWorkbookFile(path, [&details](lxw_workbook* workbook) {
        return static_cast<int>(fillTable(workbook, kDetailsSheetName, details));
    });
}

Result<void> writeDetailsWorkbook(const fs::path& path, const MemberDetails& details,
                                  const FileOpener& opener) {
    return writeWorkbook(
        path,
        [&details](lxw_workbook* workbook) {
            return fillTable(workbook, kDetailsSheetName, details);
        },
        [&path, &opener](std::string_view bytes) { return replaceFile(path, bytes, opener); });
}

Result<void> writeWorkbookFile(const fs::path& path,
                               const std::function<int(lxw_workbook*)>& fill) {
    return writeWorkbook(
        path, [&fill](lxw_workbook* workbook) { return static_cast<lxw_error>(fill(workbook)); },
        [&path](std::string_view bytes) { return replaceFile(path, bytes); });
}

Result<void> writeWorkbookFile(const fs::path& path, const std::function<int(lxw_workbook*)>& fill,
                               const FileOpener& opener) {
    return writeWorkbook(
        path, [&fill](lxw_workbook* workbook) { return static_cast<lxw_error>(fill(workbook)); },
        [&path, &opener](std::string_view bytes) { return replaceFile(path, bytes, opener); });
}
