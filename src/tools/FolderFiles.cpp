#include "tools/FolderFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/AnsiText.h"

namespace fs = std::filesystem;

namespace {

std::string utf8Of(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

bool isOrdinary(const fs::directory_entry& entry) {
    std::error_code ec;
    const std::string name = utf8Of(entry.path().filename());
    return !name.empty() && name.front() != '.' && entry.is_regular_file(ec);
}

}  // namespace

bool hasTxtExtension(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return tail == ".txt";
}

std::vector<std::string> listOrdinaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(pathFromUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (isOrdinary(*it)) {
            names.push_back(utf8Of(it->path().filename()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listTextFiles(const std::string& folder) {
    std::vector<std::string> names = listOrdinaryFiles(folder);
    std::erase_if(names, [](const std::string& name) { return !hasTxtExtension(name); });
    return names;
}

std::optional<std::string> readFileBytes(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    std::string bytes;
    std::error_code ec;
    const auto size = fs::file_size(pathFromUtf8(path), ec);
    if (!ec) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

void removeTextFiles(const std::string& folder) {
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(pathFromUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        // A link named *.txt is not an ordinary file of this folder; what it points to stays.
        if (isOrdinary(*it) && !it->is_symlink(typeError) &&
            hasTxtExtension(utf8Of(it->path().filename()))) {
            doomed.push_back(it->path());
        }
    }
    for (const fs::path& path : doomed) {
        fs::remove(path, ec);
    }
}

std::size_t totalSize(const std::vector<std::string>& paths) {
    std::size_t total = 0;
    for (const std::string& path : paths) {
        std::error_code ec;
        const auto size = fs::file_size(pathFromUtf8(path), ec);
        if (!ec) {
            total += static_cast<std::size_t>(size);
        }
    }
    return total;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(pathFromUtf8(path), ec);
}

bool isOrdinaryFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(pathFromUtf8(path), ec);
}

std::string parentFolder(const std::string& path) {
    return utf8Of(pathFromUtf8(path).parent_path());
}

std::string nameOf(const std::string& path) {
    return utf8Of(pathFromUtf8(path).filename());
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path first = pathFromUtf8(a);
    const fs::path second = pathFromUtf8(b);
    const bool same = fs::equivalent(first, second, ec);
    if (!ec) {
        return same;
    }
    // One of them does not exist yet: only the spelling of the two paths can tell.
    const fs::path firstFull = fs::weakly_canonical(first, ec);
    if (ec) {
        return first.lexically_normal() == second.lexically_normal();
    }
    const fs::path secondFull = fs::weakly_canonical(second, ec);
    return !ec && firstFull == secondFull;
}

std::string nameWithSuffix(std::string_view name, std::string_view insert) {
    const std::size_t dot = name.rfind('.');
    const std::size_t at = (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
    std::string result(name.substr(0, at));
    result += insert;
    result += name.substr(at);
    return result;
}
