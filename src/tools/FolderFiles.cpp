/*
 * Wraps std::filesystem for callers that keep paths as UTF-8 strings: pathFromUtf8 converts on the
 * way in and utf8FromPath on the way out. The disk queries take an error_code, so a missing or
 * unreachable file yields false or adds nothing to a sum where the throwing overloads would end
 * the command.
 */
#include "tools/FolderFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/FilePath.h"

namespace fs = std::filesystem;

void removeTextFiles(const std::string& folder) {
    for (const std::string& name : listTextFiles(folder)) {
        const fs::path file = pathFromUtf8(folder) / pathFromUtf8(name);
        std::error_code ec;
        // A link named *.txt is not an ordinary file of this folder; what it points to stays.
        if (!fs::is_symlink(file, ec)) {
            fs::remove(file, ec);
        }
    }
}

std::size_t totalSize(const std::vector<std::string>& paths) {
    std::size_t total = 0;
    for (const std::string& path : paths) {
        std::error_code ec;
        const auto size = fs::file_size(pathFromUtf8(path), ec);
        // On failure file_size returns the largest possible value, which would wrap the total if
        // it were added.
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
    return utf8FromPath(pathFromUtf8(path).parent_path());
}

std::string nameOf(const std::string& path) {
    return utf8FromPath(pathFromUtf8(path).filename());
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path first = pathFromUtf8(a);
    const fs::path second = pathFromUtf8(b);
    const bool same = fs::equivalent(first, second, ec);
    // A clear ec means the system compared the files themselves, so two links to one file count as
    // the same.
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
    // A leading dot starts no extension: ".txt" with "_1" gives ".txt_1", while "v1.2.txt" is cut
    // at its last dot, position 4, and gives "v1.2_1.txt".
    const std::size_t at = (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
    std::string result(name.substr(0, at));
    result += insert;
    result += name.substr(at);
    return result;
}
