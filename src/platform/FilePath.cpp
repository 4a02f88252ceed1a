#include "platform/FilePath.h"

#include <algorithm>

namespace fs = std::filesystem;

fs::path pathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return fs::path(std::string(utf8));
#endif
}

std::string utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool sameFileName(std::string_view a, std::string_view b) {
#ifdef _WIN32
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
#else
    return a == b;
#endif
}

std::filesystem::path fileWithItsFolder(std::string_view utf8) {
    std::filesystem::path file = pathFromUtf8(utf8);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return file;
}
