#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/FileReplace.h"

namespace fs = std::filesystem;

namespace {

using Handle = int;
const Handle kNoHandle = -1;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::error_code errorOf(std::errc error) {
    return std::make_error_code(error);
}

// An empty error when written; errno's reason otherwise.
std::error_code writeAll(Handle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return lastError();
        }
        if (written == 0) {
            return errorOf(std::errc::io_error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code syncAndClose(Handle handle) {
    std::error_code error;
    if (::fsync(handle) != 0) {
        error = lastError();
    }
    if (::close(handle) != 0 && !error) {
        error = lastError();
    }
    return error;
}

void closeQuietly(Handle handle) {
    ::close(handle);
}

// The rename itself is only durable once the folder's entry list reaches the disk.
void syncFolder(const fs::path& folder) {
    const Handle handle =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle != kNoHandle) {
        ::fsync(handle);
        ::close(handle);
    }
}

// The same limit the kernel puts on a chain of links, so that a loop ends.
constexpr int kMaxLinkHops = 40;

struct Target {
    fs::path path;
    std::optional<struct stat> status;
};

// Follows the last name of path through links until a file, or nothing, stands there; or the
// system's error that kept it from following them.
Result<Target> findTarget(const fs::path& path) {
    Target target{path, std::nullopt};
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(target.path.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                return target;
            }
            return Error(lastError());
        }
        if (!S_ISLNK(status.st_mode)) {
            target.status = status;
            return target;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(target.path, ec);
        if (ec || hops == kMaxLinkHops) {
            return Error(ec ? ec : errorOf(std::errc::too_many_symbolic_link_levels));
        }
        target.path = next.is_absolute() ? next : target.path.parent_path() / next;
    }
}

// Errors that say the folder forbids a new entry, while the file in it may still be writable.
bool deniedByFolder(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system;
}

// Only root, or an owner handing the file to another of its groups, can restore the old owner;
// the mode is set afterwards because a change of owner clears the set-id bits.
bool takeOverOwnerAndMode(Handle handle, const struct stat& old) {
    struct stat now {};
    if (::fstat(handle, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(handle, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return ::fchmod(handle, old.st_mode & 07777) == 0;
}

std::error_code overwriteAndClose(Handle handle, std::string_view bytes) {
    std::error_code error = writeAll(handle, bytes);
    if (!error && ::ftruncate(handle, static_cast<off_t>(bytes.size())) != 0) {
        error = lastError();
    }
    const std::error_code closed = syncAndClose(handle);
    return error ? error : closed;
}

}  // namespace

int FileOpener::createNew(const fs::path& path, fs::perms mode) const {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

int FileOpener::openForWriting(const fs::path& path) const {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

namespace {

// Every way out gives the system's error, or none once the content is in place.
std::error_code replaceContent(const fs::path& path, std::string_view bytes,
                               const FileOpener& opener) {
    if (!path.has_filename()) {
        return errorOf(std::errc::is_a_directory);
    }
    const Result<Target> target = findTarget(path);
    if (!target) {
        return target.error().code;
    }
    if (!target->path.has_filename()) {
        return errorOf(std::errc::is_a_directory);
    }
    const fs::path folder = target->path.parent_path();
    std::error_code error;
    if (!target->status) {
        const Result<FreshFile> fresh =
            createFreshFile(folder, static_cast<fs::perms>(0666), opener);
        if (!fresh) {
            return fresh.error().code;
        }
        error = overwriteAndClose(fresh->handle, bytes);
        if (!error && ::rename(fresh->path.c_str(), target->path.c_str()) != 0) {
            error = lastError();
        }
        std::error_code ignored;
        if (error) {
            fs::remove(fresh->path, ignored);
            return error;
        }
        syncFolder(folder);
        return {};
    }
    const struct stat& old = *target->status;
    if (!S_ISREG(old.st_mode)) {
        return errorOf(S_ISDIR(old.st_mode) ? std::errc::is_a_directory
                                            : std::errc::invalid_argument);
    }
    // Opened before anything else, so that a file its owner made read-only is never replaced,
    // and kept open for writing in place wherever the rename cannot serve.
    const Handle inPlace = opener.openForWriting(target->path);
    if (inPlace == kNoHandle) {
        return lastError();
    }
    // Every other name of a hard-linked file would keep the old content after a rename.
    if (old.st_nlink > 1) {
        return overwriteAndClose(inPlace, bytes);
    }
    const Result<FreshFile> fresh =
        createFreshFile(folder, static_cast<fs::perms>(old.st_mode & 0777), opener);
    if (!fresh) {
        if (deniedByFolder(fresh.error().code)) {
            return overwriteAndClose(inPlace, bytes);
        }
        closeQuietly(inPlace);
        return fresh.error().code;
    }
    std::error_code ignored;
    if (!takeOverOwnerAndMode(fresh->handle, old)) {
        closeQuietly(fresh->handle);
        fs::remove(fresh->path, ignored);
        return overwriteAndClose(inPlace, bytes);
    }
    error = overwriteAndClose(fresh->handle, bytes);
    if (error) {
        fs::remove(fresh->path, ignored);
        closeQuietly(inPlace);
        return error;
    }
    if (::rename(fresh->path.c_str(), target->path.c_str()) != 0) {
        error = lastError();
        fs::remove(fresh->path, ignored);
        if (deniedByFolder(error)) {
            return overwriteAndClose(inPlace, bytes);
        }
        closeQuietly(inPlace);
        return error;
    }
    closeQuietly(inPlace);
    syncFolder(folder);
    return {};
}

}  // namespace

Result<void> replaceFile(const fs::path& path, std::string_view bytes, const FileOpener& opener) {
    return resultOf(replaceContent(path, bytes, opener));
}

Result<void> renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return Error(lastError());
    }
    // A file system without the no-replace rename still refuses a hard link onto a taken name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return Error(lastError());
    }
    ::unlink(from.c_str());
    return {};
}
