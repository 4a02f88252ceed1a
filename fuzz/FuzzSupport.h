#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/Browser.h"

// Aborts with the broken property, so that libFuzzer keeps the input as a crash artifact.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

namespace fuzz {

// Bytes that the structured inputs use as separators; readable in a seed written with printf.
inline constexpr char kRecordSeparator = '\x1e';
inline constexpr char kUnitSeparator = '\x1f';
inline constexpr std::string_view kAbsent = "\x1a";

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Every piece between separators, empty ones included; an empty text is one empty piece.
inline std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(at + 1);
    }
}

// Rows are separated by 0x1E and a row's cells 2, 3 and 4 by 0x1F. A cell that is the single
// byte 0x1A, or that the row lacks, is absent; pieces after the third are ignored.
inline MemberRows memberRowsFrom(std::string_view data) {
    MemberRows rows;
    if (data.empty()) {
        return rows;
    }
    for (const std::string_view rowText : splitAt(data, kRecordSeparator)) {
        const std::vector<std::string_view> cells = splitAt(rowText, kUnitSeparator);
        const auto cell = [&](std::size_t i) -> std::optional<std::string> {
            if (i >= cells.size() || cells[i] == kAbsent) {
                return std::nullopt;
            }
            return std::string(cells[i]);
        };
        rows.push_back({cell(0), cell(1), cell(2)});
    }
    return rows;
}

// The lines of a text file as a reader of text files sees them: a line ends at CR LF or at a
// lone CR, a lone LF is part of the line, and a last line without its end counts.
inline std::vector<std::string_view> textFileLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines.push_back(bytes.substr(start, i - start));
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

// The pieces between CR LF pairs; the text after the last pair is a piece even when empty.
inline std::vector<std::string_view> crLfPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find("\r\n");
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(at + 2);
    }
}

inline std::size_t countOf(std::string_view text, char c) {
    std::size_t n = 0;
    for (const char x : text) {
        n += x == c ? 1 : 0;
    }
    return n;
}

// A sheet's column holds no tab: the sheets write each one as a space.
inline std::string withoutTabs(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = c == '\t' ? ' ' : c;
    }
    return out;
}

inline bool isFormulaStart(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@';
}

// Whether a spreadsheet would run part of the cell as a formula: one of "=+-@" where it starts
// reading a value, at the cell's start or after a lone CR or LF.
inline bool runsAsFormula(std::string_view cell) {
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const bool rowStart = i == 0 || cell[i - 1] == '\r' || cell[i - 1] == '\n';
        if (rowStart && isFormulaStart(cell[i])) {
            return true;
        }
    }
    return false;
}

// The text without each "'" that keeps a formula character from starting a value.
inline std::string withoutGuards(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool rowStart = i == 0 || text[i - 1] == '\r' || text[i - 1] == '\n';
        if (!(rowStart && text[i] == '\'' && i + 1 < text.size() && isFormulaStart(text[i + 1]))) {
            out += text[i];
        }
    }
    return out;
}

// A sheet cell that shows `text`: its tabs as spaces, guarded so that nothing in it runs as a
// formula.
inline bool isSheetCellOf(std::string_view cell, std::string_view text) {
    return !runsAsFormula(cell) && withoutGuards(cell) == withoutGuards(withoutTabs(text));
}

inline bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace fuzz
