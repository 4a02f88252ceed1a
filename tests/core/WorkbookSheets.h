#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WorkbookReader.h"

// Reads any sheet of an .xlsx workbook by its place, for workbooks of more than one sheet:
// the sheet names, and a sheet's cells (text or value), frozen pane and auto-filter.
struct ReadSheet {
    std::string name;
    std::vector<std::vector<WorkbookCell>> rows;
    std::string frozenTopLeft;
    std::string autoFilter;

    const WorkbookCell& at(std::size_t row, std::size_t column) const {
        static const WorkbookCell kAbsent;
        return row < rows.size() && column < rows[row].size() ? rows[row][column] : kAbsent;
    }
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

namespace workbook_sheets {

inline std::optional<std::string> partOf(const std::filesystem::path& path,
                                         const std::string& name) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        return std::nullopt;
    }
    auto bytes = workbook_reader::part(zip, name.c_str());
    unzClose(zip);
    return bytes;
}

}  // namespace workbook_sheets

inline std::vector<std::string> sheetNames(const std::filesystem::path& path) {
    std::vector<std::string> names;
    const auto workbookXml = workbook_sheets::partOf(path, "xl/workbook.xml");
    tinyxml2::XMLDocument workbook;
    if (!workbookXml || workbook.Parse(workbookXml->c_str()) != tinyxml2::XML_SUCCESS) {
        return names;
    }
    if (const auto* sheets = workbook.RootElement()->FirstChildElement("sheets")) {
        for (const auto* sheet = sheets->FirstChildElement("sheet"); sheet;
             sheet = sheet->NextSiblingElement("sheet")) {
            names.push_back(sheet->Attribute("name") ? sheet->Attribute("name") : "");
        }
    }
    return names;
}

// The XML of the sheet at `index` (1 for the first), byte for byte.
inline std::optional<std::string> sheetXml(const std::filesystem::path& path, int index) {
    return workbook_sheets::partOf(path, "xl/worksheets/sheet" + std::to_string(index) + ".xml");
}

inline std::optional<ReadSheet> readSheet(const std::filesystem::path& path, int index) {
    using tinyxml2::XMLElement;
    const std::vector<std::string> names = sheetNames(path);
    const auto xml = sheetXml(path, index);
    if (!xml || index < 1 || static_cast<std::size_t>(index) > names.size()) {
        return std::nullopt;
    }
    std::vector<std::string> shared;
    tinyxml2::XMLDocument strings, sheet;
    if (const auto stringsXml = workbook_sheets::partOf(path, "xl/sharedStrings.xml")) {
        if (strings.Parse(stringsXml->c_str()) != tinyxml2::XML_SUCCESS) {
            return std::nullopt;
        }
        for (const XMLElement* si = strings.RootElement()->FirstChildElement("si"); si;
             si = si->NextSiblingElement("si")) {
            shared.push_back(workbook_reader::textOf(si));
        }
    }
    if (sheet.Parse(xml->c_str()) != tinyxml2::XML_SUCCESS) {
        return std::nullopt;
    }
    ReadSheet read;
    read.name = names[static_cast<std::size_t>(index - 1)];
    const XMLElement* root = sheet.RootElement();
    if (const XMLElement* views = root->FirstChildElement("sheetViews")) {
        const XMLElement* view = views->FirstChildElement("sheetView");
        if (const XMLElement* pane = view ? view->FirstChildElement("pane") : nullptr) {
            if (pane->Attribute("state", "frozen") && pane->Attribute("topLeftCell")) {
                read.frozenTopLeft = pane->Attribute("topLeftCell");
            }
        }
    }
    if (const XMLElement* filter = root->FirstChildElement("autoFilter")) {
        read.autoFilter = filter->Attribute("ref") ? filter->Attribute("ref") : "";
    }
    const XMLElement* data = root->FirstChildElement("sheetData");
    for (const XMLElement* row = data ? data->FirstChildElement("row") : nullptr; row;
         row = row->NextSiblingElement("row")) {
        for (const XMLElement* c = row->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
            const auto [r, column] = workbook_reader::cellPosition(c->Attribute("r"));
            if (read.rows.size() <= r) {
                read.rows.resize(r + 1);
            }
            if (read.rows[r].size() <= column) {
                read.rows[r].resize(column + 1);
            }
            WorkbookCell& cell = read.rows[r][column];
            cell.present = true;
            const char* type = c->Attribute("t");
            const XMLElement* value = c->FirstChildElement("v");
            if (type && std::string(type) == "s") {
                cell.isText = true;
                const auto at = static_cast<std::size_t>(std::atoi(value->GetText()));
                cell.text = at < shared.size() ? shared[at] : "";
            } else if (value && value->GetText()) {
                cell.number = std::atof(value->GetText());
            }
        }
    }
    return read;
}
