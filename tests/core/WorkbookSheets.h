#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WorkbookReader.h"

// Reads any sheet of an .xlsx workbook by its place, for workbooks of more than one sheet:
// the sheet names, and a sheet's cells (text or value), frozen pane and auto-filter.
struct ReadSheet : WorkbookSheet {
    std::string name;

    // A row's cells as texts, a value as its number without a fraction, an absent cell as "".
    std::vector<std::string> texts(std::size_t row, std::size_t columns) const {
        std::vector<std::string> texts;
        for (std::size_t c = 0; c < columns; ++c) {
            const WorkbookCell& cell = at(row, c);
            texts.push_back(!cell.present ? ""
                            : cell.isText ? cell.text
                                          : std::to_string(static_cast<long long>(cell.number)));
        }
        return texts;
    }
};

inline std::vector<std::string> sheetNames(const std::filesystem::path& path) {
    const auto workbookXml = workbook_reader::partOf(path, "xl/workbook.xml");
    auto names = workbookXml ? workbook_reader::sheetNamesIn(*workbookXml) : std::nullopt;
    return names ? *names : std::vector<std::string>();
}

// The XML of the sheet at `index` (1 for the first), byte for byte.
inline std::optional<std::string> sheetXml(const std::filesystem::path& path, int index) {
    return workbook_reader::partOf(path, "xl/worksheets/sheet" + std::to_string(index) + ".xml");
}

// The sheet at `index` (1 for the first), its cells without their styles.
inline std::optional<ReadSheet> readSheet(const std::filesystem::path& path, int index) {
    const std::vector<std::string> names = sheetNames(path);
    const auto xml = sheetXml(path, index);
    if (!xml || index < 1 || static_cast<std::size_t>(index) > names.size()) {
        return std::nullopt;
    }
    const auto shared =
        workbook_reader::sharedStringsIn(workbook_reader::partOf(path, "xl/sharedStrings.xml"));
    ReadSheet read;
    if (!shared || !workbook_reader::readSheetXml(*xml, *shared, {}, read)) {
        return std::nullopt;
    }
    read.name = names[static_cast<std::size_t>(index - 1)];
    return read;
}
