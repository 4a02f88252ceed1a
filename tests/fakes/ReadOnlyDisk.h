#pragma once

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/FileReplace.h"

// While it lives, every file the program writes fails to open with EROFS, as on a read-only disk,
// even where the tests run as root, who may write anywhere. Reads, folders and renames are left
// alone: a test puts on the disk what it needs before it makes the disk read-only.
class ReadOnlyDisk : public FileOpener {
public:
    ReadOnlyDisk() { setFileOpener(this); }
    ~ReadOnlyDisk() override { setFileOpener(nullptr); }
    ReadOnlyDisk(const ReadOnlyDisk&) = delete;
    ReadOnlyDisk& operator=(const ReadOnlyDisk&) = delete;

    int createNew(const std::filesystem::path&, std::filesystem::perms) const override {
        return refuse();
    }
    int openForWriting(const std::filesystem::path&) const override { return refuse(); }

    // How many openings were refused; the file tools write on a thread of their own.
    int refusals() const { return refusals_.load(); }

private:
    int refuse() const {
        ++refusals_;
        errno = EROFS;
        return -1;
    }

    mutable std::atomic<int> refusals_{0};
};
