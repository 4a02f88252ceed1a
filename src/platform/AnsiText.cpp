#include "platform/AnsiText.h"

#include <fstream>

#include "platform/CodePage936.h"
#include "platform/FileReplace.h"
#include "platform/Utf8Text.h"

namespace fs = std::filesystem;

namespace {

// The Unicode space characters that GBK lacks. They are written as a plain space, as the
// Windows conversion writes a no-break space, so that a name keeps its gaps. The ideographic
// space U+3000 is in GBK and keeps its own form.
bool isSpaceGbkLacks(char32_t c) {
    return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F;
}

}  // namespace

// Whatever GBK cannot hold is settled here, the same way on every system: each byte of an
// ill-formed sequence and each character beyond the Basic Multilingual Plane, where GBK has
// none (emoji, and the tag characters flags are spelt with), becomes one "?", and a space GBK
// lacks a plain space. The system's converter gets the runs of text between them.
std::string encodeAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t runStart = 0;
    const auto convertRun = [&](std::size_t end) {
        if (end > runStart) {
            out += gbkFromUtf8(utf8.substr(runStart, end - runStart));
        }
    };
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::string_view rest = utf8.substr(i);
        const std::size_t length = utf8SequenceLength(rest);
        const char32_t c = utf8CodePoint(rest);
        char settled = 0;
        if (length == 1 || c > 0xFFFF) {
            settled = '?';
        } else if (isSpaceGbkLacks(c)) {
            settled = ' ';
        }
        if (settled != 0) {
            convertRun(i);
            out += settled;
            runStart = i + length;
        }
        i += length;
    }
    convertRun(utf8.size());
    return out;
}

std::string decodeAnsi(std::string_view ansi) {
    return utf8FromGbk(ansi);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::optional<std::string> readAnsiFile(const fs::path& path) {
    const std::optional<std::string> bytes = readFileBytes(path);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeAnsi(*bytes);
}

bool writeAnsiFile(const fs::path& path, std::string_view utf8) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return false;
    }
    const std::string bytes = encodeAnsi(utf8);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

Result<void> replaceAnsiFile(const fs::path& path, std::string_view utf8) {
    return replaceFile(path, encodeAnsi(utf8));
}
