#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileReplace.h"

// While it lives, every file the program writes is opened as usual and noted, so that a test
// can show that something wrote nothing at all.
class CountingDisk : public FileOpener {
public:
    CountingDisk() { setFileOpener(this); }
    ~CountingDisk() override { setFileOpener(nullptr); }
    CountingDisk(const CountingDisk&) = delete;
    CountingDisk& operator=(const CountingDisk&) = delete;

    int createNew(const std::filesystem::path& path, std::filesystem::perms mode) const override {
        note(path);
        return FileOpener::createNew(path, mode);
    }
    int openForWriting(const std::filesystem::path& path) const override {
        note(path);
        return FileOpener::openForWriting(path);
    }

    // The paths opened for writing, one a line; the file tools write on a thread of their own.
    std::string opened() const {
        const std::lock_guard lock(mutex_);
        std::string list;
        for (const std::filesystem::path& path : opened_) {
            list.append(path.string()).append("\n");
        }
        return list;
    }
    int openings() const {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(opened_.size());
    }
    // Only those of files directly in folder, with a replace's fresh file beside the old one.
    int openingsIn(const std::filesystem::path& folder) const {
        const std::lock_guard lock(mutex_);
        int count = 0;
        for (const std::filesystem::path& path : opened_) {
            count += path.parent_path() == folder ? 1 : 0;
        }
        return count;
    }

private:
    void note(const std::filesystem::path& path) const {
        const std::lock_guard lock(mutex_);
        opened_.push_back(path);
    }

    mutable std::mutex mutex_;
    mutable std::vector<std::filesystem::path> opened_;
};
