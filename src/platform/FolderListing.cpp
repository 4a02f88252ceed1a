/*
 * Walks one folder without descending into subfolders, keeps the regular files that are not
 * hidden, and sorts their UTF-8 names by byte value. The text-file listing filters that sorted
 * list, so its order carries over. Errors are not reported: a folder that cannot be opened looks
 * the same as an empty one.
 */
#include "platform/FolderListing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/FilePath.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// Windows marks hidden and system files by attribute; a dot-file is hidden on both systems.
bool isHidden(const fs::directory_entry& entry, const std::string& name) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(entry.path().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        return true;
    }
#else
    static_cast<void>(entry);
#endif
    return name.front() == '.';
}

bool isOrdinary(const fs::directory_entry& entry) {
    std::error_code ec;
    const std::string name = utf8FromPath(entry.path().filename());
    // The empty check must come first, because isHidden calls front() on the name.
    return !name.empty() && !isHidden(entry, name) && entry.is_regular_file(ec);
}

}  // namespace

bool hasTxtExtension(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
        // Folds ASCII letters only, so the locale has no say: ".TxT" becomes ".txt".
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return tail == ".txt";
}

std::vector<std::string> listOrdinaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error while stepping ends the walk, and the names gathered so far are still returned.
    for (fs::directory_iterator it(pathFromUtf8(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (isOrdinary(*it)) {
            names.push_back(utf8FromPath(it->path().filename()));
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
