#pragma once

#include <atomic>
#include <filesystem>

#include "platform/AnsiText.h"

// While it lives, every file the program writes is opened as usual and counted, so that a test
// can show that something wrote nothing at all.
class CountingDisk : public FileOpener {
public:
    CountingDisk() { setFileOpener(this); }
    ~CountingDisk() override { setFileOpener(nullptr); }
    CountingDisk(const CountingDisk&) = delete;
    CountingDisk& operator=(const CountingDisk&) = delete;

    int createNew(const std::filesystem::path& path, std::filesystem::perms mode) const override {
        ++openings_;
        return FileOpener::createNew(path, mode);
    }
    int openForWriting(const std::filesystem::path& path) const override {
        ++openings_;
        return FileOpener::openForWriting(path);
    }

    int openings() const { return openings_.load(); }

private:
    mutable std::atomic<int> openings_{0};
};
