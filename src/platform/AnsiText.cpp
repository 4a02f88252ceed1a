#include "platform/AnsiText.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include <iconv.h>

#include "platform/FileReplace.h"
#include "platform/Utf8Text.h"

namespace fs = std::filesystem;

namespace {

// The value iconv_open answers a failure with.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != kNoConverter) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Opening a converter loads a gconv module, so each thread keeps its pair for the whole run.
iconv_t gbkFromUtf8() {
    thread_local const Converter converter("GBK", "UTF-8");
    return converter.get();
}

iconv_t utf8FromGbk() {
    thread_local const Converter converter("UTF-8", "GBK");
    return converter.get();
}

std::size_t singleByte(std::string_view) {
    return 1;
}

std::string convert(iconv_t cd, std::string_view input,
                    std::size_t (*unitLength)(std::string_view)) {
    std::string out;
    out.reserve(input.size() + input.size() / 2);
    if (cd == kNoConverter) {
        // Without the gconv module only ASCII, which both encodings share, can be carried over.
        for (std::size_t i = 0; i < input.size();) {
            const auto c = static_cast<unsigned char>(input[i]);
            out += c < 0x80 ? input[i] : '?';
            i += c < 0x80 ? 1 : std::min(unitLength(input.substr(i)), input.size() - i);
        }
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        const std::size_t skip = std::min(unitLength({in, inLeft}), inLeft);
        out += '?';
        in += skip;
        inLeft -= skip;
    }
    return out;
}

// glibc's iconv drops the tag characters U+E0000 to U+E007F (flag emoji are spelt with them)
// without an error, so they are made "?" beforehand, as every other character GBK lacks.
std::string withTagCharactersMarked(std::string_view utf8) {
    std::string marked;
    marked.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
        if (i + 3 < utf8.size() && byte(0) == 0xF3 && byte(1) == 0xA0 &&
            (byte(2) == 0x80 || byte(2) == 0x81) && byte(3) >= 0x80 && byte(3) <= 0xBF) {
            marked += '?';
            i += 3;
        } else {
            marked += utf8[i];
        }
    }
    return marked;
}

}  // namespace

std::string encodeAnsi(std::string_view utf8) {
    if (utf8.find("\xF3\xA0") != std::string_view::npos) {
        return convert(gbkFromUtf8(), withTagCharactersMarked(utf8), utf8SequenceLength);
    }
    return convert(gbkFromUtf8(), utf8, utf8SequenceLength);
}

std::string decodeAnsi(std::string_view ansi) {
    return convert(utf8FromGbk(), ansi, singleByte);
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

std::error_code replaceAnsiFile(const fs::path& path, std::string_view utf8) {
    return replaceFile(path, encodeAnsi(utf8));
}
