#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/FileReplace.h"
#include "platform/WindowsError.h"

namespace fs = std::filesystem;

namespace {

using Handle = int;
const Handle kNoHandle = -1;
constexpr fs::perms kFreshMode = fs::perms::owner_read | fs::perms::owner_write;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code writeAll(Handle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = _write(handle, bytes.data(), chunk);
        if (written < 0) {
            return lastError();
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code syncAndClose(Handle handle) {
    std::error_code error;
    if (_commit(handle) != 0) {
        error = lastError();
    }
    if (_close(handle) != 0 && !error) {
        error = lastError();
    }
    return error;
}

std::error_code overwriteAndClose(Handle handle, std::string_view bytes) {
    std::error_code error = writeAll(handle, bytes);
    if (!error && _chsize_s(handle, static_cast<long long>(bytes.size())) != 0) {
        error = lastError();
    }
    const std::error_code closed = syncAndClose(handle);
    return error ? error : closed;
}

// How many names the open file has.
DWORD linkCount(Handle handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    return GetFileInformationByHandle(file, &information) ? information.nNumberOfLinks : 1;
}

bool deniedByFolder(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system;
}

std::error_code moveOver(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return lastWindowsError();
}

// Puts the fresh file in the old one's place. ReplaceFileW keeps the old file's attributes,
// access rules and creation time, as the Linux build keeps mode and owner; where it cannot serve
// (some network shares), a plain replacing move does.
std::error_code putInPlace(const fs::path& fresh, const fs::path& target) {
    if (ReplaceFileW(target.c_str(), fresh.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        return {};
    }
    return moveOver(fresh, target);
}

// The attributes a user may set on a file, as the old file had them; ReplaceFileW keeps them,
// the plain move does not, and neither does every system that imitates ReplaceFileW.
void keepAttributes(const fs::path& path, DWORD old) {
    const DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (old & kKept)) {
        SetFileAttributesW(path.c_str(), (now & ~kKept) | (old & kKept));
    }
}

}  // namespace

int FileOpener::createNew(const fs::path& path, fs::perms) const {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int FileOpener::openForWriting(const fs::path& path) const {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

namespace {

// Every way out gives the system's error, or none once the content is in place.
std::error_code replaceContent(const fs::path& path, std::string_view bytes,
                               const FileOpener& opener) {
    if (!path.has_filename()) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    const fs::path folder = path.parent_path();
    std::error_code ignored;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD missing = GetLastError();
        if (missing != ERROR_FILE_NOT_FOUND) {
            return errorFromWindows(missing);
        }
        const Result<FreshFile> fresh = createFreshFile(folder, kFreshMode, opener);
        if (!fresh) {
            return fresh.error().code;
        }
        std::error_code error = overwriteAndClose(fresh->handle, bytes);
        if (!error) {
            error = moveOver(fresh->path, path);
        }
        if (error) {
            fs::remove(fresh->path, ignored);
        }
        return error;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    // Asked for by name, since a process with the backup right (or Wine run as root) may open the
    // file for writing all the same.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return std::make_error_code(std::errc::permission_denied);
    }
    // Opened first, so that a file another program holds without shared writing is never
    // replaced, and kept for writing in place wherever the swap cannot serve.
    const Handle inPlace = opener.openForWriting(path);
    if (inPlace == kNoHandle) {
        return lastError();
    }
    // A link keeps pointing where it did, and every name of a hard-linked file sees the content.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || linkCount(inPlace) > 1) {
        return overwriteAndClose(inPlace, bytes);
    }
    const Result<FreshFile> fresh = createFreshFile(folder, kFreshMode, opener);
    if (!fresh) {
        if (deniedByFolder(fresh.error().code)) {
            return overwriteAndClose(inPlace, bytes);
        }
        _close(inPlace);
        return fresh.error().code;
    }
    std::error_code error = overwriteAndClose(fresh->handle, bytes);
    // Windows refuses to replace a file that is open without shared deletion, as ours is.
    _close(inPlace);
    if (!error) {
        error = putInPlace(fresh->path, path);
    }
    if (!error) {
        keepAttributes(path, attributes);
        return {};
    }
    fs::remove(fresh->path, ignored);
    if (deniedByFolder(error)) {
        const Handle again = opener.openForWriting(path);
        if (again != kNoHandle) {
            return overwriteAndClose(again, bytes);
        }
    }
    return error;
}

}  // namespace

Result<void> replaceFile(const fs::path& path, std::string_view bytes, const FileOpener& opener) {
    return resultOf(replaceContent(path, bytes, opener));
}

Result<void> renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails where any file has the new name, also
    // one that differs in letter case only.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return Error(lastWindowsError());
}
