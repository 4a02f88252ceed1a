#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "TempFolder.h"

#ifdef _WIN32
// A disk that runs full is made here from a Linux tmpfs; Windows has no counterpart a test can
// make without administrator tools, so there the tests that need one say so and skip.
class SmallDisk {
public:
    explicit SmallDisk(int = 64) {}
    bool mounted() const { return false; }
    std::string whyNot() const {
        return "a small disk is a Linux tmpfs; Windows has none to mount";
    }
    const std::filesystem::path& path() const { return folder_.path(); }
    std::string str() const { return folder_.str(); }
    void leaveFree(int) {}

private:
    TempFolder folder_;
};
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// A tmpfs of a few pages (64 KiB by default) mounted on a fresh folder for one test and unmounted
// at its end, for a disk that runs full. Mounting needs root and a system that lets it mount;
// where it cannot, mounted() is false and whyNot() says why, for the test to skip with.
class SmallDisk {
public:
    explicit SmallDisk(int kibibytes = 64) {
        if (::geteuid() != 0) {
            whyNot_ = "mounting a small tmpfs needs root";
            return;
        }
        const std::string size = "size=" + std::to_string(kibibytes) + "k";
        if (!run({"mount", "-t", "tmpfs", "-o", size, "tmpfs", folder_.str()})) {
            whyNot_ = "this system did not let the test mount a tmpfs (mount -t tmpfs failed)";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) {
            run({"umount", folder_.str()});
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::filesystem::path& path() const { return folder_.path(); }
    std::string str() const { return folder_.str(); }

    // Fills the disk with page-sized files until no page is left, then gives `pages` of them
    // back, so that exactly that many pages are free.
    void leaveFree(int pages) {
        const std::string page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 'f');
        for (;;) {
            const std::filesystem::path filler =
                path() / ("~filler-" + std::to_string(fillers_.size()));
            if (!writeWhole(filler, page)) {
                std::filesystem::remove(filler);
                break;
            }
            fillers_.push_back(filler);
        }
        for (int i = 0; i < pages && !fillers_.empty(); ++i) {
            std::filesystem::remove(fillers_.back());
            fillers_.pop_back();
        }
    }

private:
    // Runs a program with an argument list, its output thrown away; true when it exits with 0.
    static bool run(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    static bool writeWhole(const std::filesystem::path& file, const std::string& bytes) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        const bool written =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return ::close(fd) == 0 && written;
    }

    // Declared first, so that the folder outlives the mount on it.
    TempFolder folder_;
    bool mounted_ = false;
    std::string whyNot_;
    std::vector<std::filesystem::path> fillers_;
};
#endif

// Every file under folder but a SmallDisk's fillers, by its path relative to folder, with its
// bytes.
inline std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::u8string relative = std::filesystem::relative(entry.path(), folder).u8string();
        const std::string name(relative.begin(), relative.end());
        if (entry.is_regular_file() && !name.starts_with("~filler-")) {
            files[name] = readBytes(entry.path());
        }
    }
    return files;
}
