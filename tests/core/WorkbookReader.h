#pragma once

#include <minizip/unzip.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Reads back an .xlsx workbook (a zip of XML parts) as the tests check it: a sheet's cell values
// with their number formats and boldness, its frozen pane, auto-filter and column widths.
struct WorkbookCell {
    bool present = false;
    bool isText = false;
    std::string text;   // a text cell's text
    double number = 0;  // a number or date cell's value
    std::string numberFormat;
    bool bold = false;
};

// What one sheet's XML holds.
struct WorkbookSheet {
    std::vector<std::vector<WorkbookCell>> rows;  // row r, column c, as the sheet numbers them
    std::string frozenTopLeft;                    // the first unfrozen cell; empty: none frozen
    std::string autoFilter;                       // the filtered range; empty: none
    std::vector<double> widths;                   // by column, 0 where none is set

    const WorkbookCell& at(std::size_t row, std::size_t column) const {
        static const WorkbookCell kAbsent;
        return row < rows.size() && column < rows[row].size() ? rows[row][column] : kAbsent;
    }
};

// The first sheet of a workbook, with its name.
struct ReadWorkbook : WorkbookSheet {
    std::string sheetName;
};

namespace workbook_reader {

inline std::optional<std::string> part(unzFile zip, const char* name) {
    if (unzLocateFile(zip, name, 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    int got = 0;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    const bool complete = got == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    return complete ? std::optional<std::string>(bytes) : std::nullopt;
}

// The text of an <si> or <is> element: its <t> or the <t> of each of its runs.
inline std::string textOf(const tinyxml2::XMLElement* item) {
    if (const auto* t = item->FirstChildElement("t")) {
        return t->GetText() ? t->GetText() : "";
    }
    std::string text;
    for (const auto* run = item->FirstChildElement("r"); run; run = run->NextSiblingElement("r")) {
        if (const auto* t = run->FirstChildElement("t"); t && t->GetText()) {
            text += t->GetText();
        }
    }
    return text;
}

// "AB12" as the 0-based row 11 and column 27.
inline std::pair<std::size_t, std::size_t> cellPosition(const std::string& reference) {
    std::size_t column = 0, i = 0;
    while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z') {
        column = column * 26 + static_cast<std::size_t>(reference[i] - 'A' + 1);
        ++i;
    }
    return {std::strtoul(reference.c_str() + i, nullptr, 10) - 1, column - 1};
}

inline std::string builtInFormat(int id) {
    static const std::map<int, std::string> kFormats = {
        {0, "General"}, {14, "m/d/yyyy"}, {22, "m/d/yyyy h:mm"}, {49, "@"}};
    const auto found = kFormats.find(id);
    return found == kFormats.end() ? "built-in " + std::to_string(id) : found->second;
}

// A part of the workbook at `path`, by its name in the zip.
inline std::optional<std::string> partOf(const std::filesystem::path& path,
                                         const std::string& name) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        return std::nullopt;
    }
    auto bytes = part(zip, name.c_str());
    unzClose(zip);
    return bytes;
}

// The sheet names of workbook.xml in their order; nullopt when it is no XML.
inline std::optional<std::vector<std::string>> sheetNamesIn(const std::string& workbookXml) {
    tinyxml2::XMLDocument workbook;
    if (workbook.Parse(workbookXml.c_str()) != tinyxml2::XML_SUCCESS) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    if (const auto* sheets = workbook.RootElement()->FirstChildElement("sheets")) {
        for (const auto* sheet = sheets->FirstChildElement("sheet"); sheet;
             sheet = sheet->NextSiblingElement("sheet")) {
            names.push_back(sheet->Attribute("name") ? sheet->Attribute("name") : "");
        }
    }
    return names;
}

// The shared strings by their index: none when the workbook has no sharedStrings.xml (no cell
// is text), nullopt when it is no XML.
inline std::optional<std::vector<std::string>> sharedStringsIn(
    const std::optional<std::string>& stringsXml) {
    std::vector<std::string> shared;
    if (!stringsXml) {
        return shared;
    }
    tinyxml2::XMLDocument strings;
    if (strings.Parse(stringsXml->c_str()) != tinyxml2::XML_SUCCESS) {
        return std::nullopt;
    }
    for (const auto* si = strings.RootElement()->FirstChildElement("si"); si;
         si = si->NextSiblingElement("si")) {
        shared.push_back(textOf(si));
    }
    return shared;
}

// Each cell style of styles.xml as its number format and boldness, by the style's index.
using CellStyles = std::vector<std::pair<std::string, bool>>;

inline std::optional<CellStyles> cellStylesIn(const std::string& stylesXml) {
    using tinyxml2::XMLElement;
    tinyxml2::XMLDocument styles;
    if (styles.Parse(stylesXml.c_str()) != tinyxml2::XML_SUCCESS) {
        return std::nullopt;
    }
    std::map<int, std::string> customFormats;
    if (const XMLElement* formats = styles.RootElement()->FirstChildElement("numFmts")) {
        for (const XMLElement* f = formats->FirstChildElement("numFmt"); f;
             f = f->NextSiblingElement("numFmt")) {
            customFormats[f->IntAttribute("numFmtId")] = f->Attribute("formatCode");
        }
    }
    std::vector<bool> boldFonts;
    for (const XMLElement* font =
             styles.RootElement()->FirstChildElement("fonts")->FirstChildElement("font");
         font; font = font->NextSiblingElement("font")) {
        boldFonts.push_back(font->FirstChildElement("b") != nullptr);
    }
    CellStyles cellStyles;
    for (const XMLElement* xf =
             styles.RootElement()->FirstChildElement("cellXfs")->FirstChildElement("xf");
         xf; xf = xf->NextSiblingElement("xf")) {
        const int format = xf->IntAttribute("numFmtId");
        const auto font = static_cast<std::size_t>(xf->IntAttribute("fontId"));
        cellStyles.emplace_back(
            customFormats.count(format) ? customFormats[format] : builtInFormat(format),
            font < boldFonts.size() && boldFonts[font]);
    }
    return cellStyles;
}

// Reads a sheet's XML into `read`, its text cells by `shared` and its cell styles by
// `cellStyles` (a style it does not list leaves the cell unformatted); false when it is no XML.
inline bool readSheetXml(const std::string& xml, const std::vector<std::string>& shared,
                         const CellStyles& cellStyles, WorkbookSheet& read) {
    using tinyxml2::XMLElement;
    tinyxml2::XMLDocument sheet;
    if (sheet.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) {
        return false;
    }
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
    if (const XMLElement* cols = root->FirstChildElement("cols")) {
        for (const XMLElement* col = cols->FirstChildElement("col"); col;
             col = col->NextSiblingElement("col")) {
            for (int c = col->IntAttribute("min"); c <= col->IntAttribute("max"); ++c) {
                if (read.widths.size() < static_cast<std::size_t>(c)) {
                    read.widths.resize(static_cast<std::size_t>(c));
                }
                read.widths[static_cast<std::size_t>(c - 1)] = col->DoubleAttribute("width");
            }
        }
    }
    const XMLElement* data = root->FirstChildElement("sheetData");
    for (const XMLElement* row = data ? data->FirstChildElement("row") : nullptr; row;
         row = row->NextSiblingElement("row")) {
        for (const XMLElement* c = row->FirstChildElement("c"); c; c = c->NextSiblingElement("c")) {
            const auto [r, column] = cellPosition(c->Attribute("r"));
            if (read.rows.size() <= r) {
                read.rows.resize(r + 1);
            }
            if (read.rows[r].size() <= column) {
                read.rows[r].resize(column + 1);
            }
            WorkbookCell& cell = read.rows[r][column];
            cell.present = true;
            const auto style = static_cast<std::size_t>(c->IntAttribute("s"));
            if (style < cellStyles.size()) {
                cell.numberFormat = cellStyles[style].first;
                cell.bold = cellStyles[style].second;
            }
            const char* type = c->Attribute("t");
            const XMLElement* value = c->FirstChildElement("v");
            if (type && std::string(type) == "s") {
                cell.isText = true;
                const auto index = static_cast<std::size_t>(std::atoi(value->GetText()));
                cell.text = index < shared.size() ? shared[index] : "";
            } else if (type && std::string(type) == "inlineStr") {
                cell.isText = true;
                cell.text = textOf(c->FirstChildElement("is"));
            } else if (value && value->GetText()) {
                cell.number = std::atof(value->GetText());
            }
        }
    }
    return true;
}

}  // namespace workbook_reader

// The first sheet of the workbook at `path`; nullopt when a part it needs is missing or no XML.
inline std::optional<ReadWorkbook> readWorkbook(const std::filesystem::path& path) {
    using namespace workbook_reader;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        return std::nullopt;
    }
    const auto workbookXml = part(zip, "xl/workbook.xml");
    const auto sheetXml = part(zip, "xl/worksheets/sheet1.xml");
    const auto stylesXml = part(zip, "xl/styles.xml");
    const auto stringsXml = part(zip, "xl/sharedStrings.xml");  // absent when no cell is text
    unzClose(zip);
    if (!workbookXml || !sheetXml || !stylesXml) {
        return std::nullopt;
    }
    const auto names = sheetNamesIn(*workbookXml);
    const auto shared = sharedStringsIn(stringsXml);
    const auto cellStyles = cellStylesIn(*stylesXml);
    ReadWorkbook read;
    if (!names || !shared || !cellStyles || !readSheetXml(*sheetXml, *shared, *cellStyles, read)) {
        return std::nullopt;
    }
    read.sheetName = names->empty() ? "" : names->front();
    return read;
}
