#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Result.h"

// Reading a file whole and replacing its content safely.

// The whole file as bytes; nothing when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

// The two ways a replace opens a file, apart so that tests can make one fail with a chosen errno
// (a read-only folder, a locked file) even where they run as root. Both return a descriptor open
// for writing, or -1 with errno set.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // Fails with EEXIST when anything, even a dangling link, already stands at path.
    virtual int createNew(const std::filesystem::path& path, std::filesystem::perms mode) const;
    // Neither creates nor truncates the file.
    virtual int openForWriting(const std::filesystem::path& path) const;
};

// Replaces the file's whole content with bytes, or gives the system's error that kept it from
// doing so. The new content is written to a fresh file beside it and renamed over it, so that
// a crash leaves the old or the new content and never a mix.
// A symbolic link stays a link and its target gets the content; the file keeps its permissions
// and owner. A file with several hard links, one in a folder that allows no new file, and one
// whose owner cannot be restored are overwritten in place instead. A file that cannot be opened
// for writing is left untouched; a missing one is created with the default permissions.
Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes);
Result<void> replaceFile(const std::filesystem::path& path, std::string_view bytes,
                         const FileOpener& opener);

// Gives the file at `from` the name `to` unless a file already has that name; where names are
// compared without letter case (Windows), also one that differs only in case; or the system's
// error that kept it from doing so (std::errc::file_exists for a taken name).
Result<void> renameWithoutReplacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

// Makes the replaces that are given no opener, and so every file the program writes, go through
// opener from now on, so that a test can make them fail; nullptr brings back the real openings.
void setFileOpener(const FileOpener* opener);

// The fresh file a replace writes first: a new file under an unused name in folder, open for
// writing, or the system's error that kept it from being made.
struct FreshFile {
    std::filesystem::path path;
    int handle = -1;
};
Result<FreshFile> createFreshFile(const std::filesystem::path& folder, std::filesystem::perms mode,
                                  const FileOpener& opener);
