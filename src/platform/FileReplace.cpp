/*
 * Reads files whole, makes the randomly named temporary files a replace writes to, and picks the
 * opener for replaces given none. The chosen opener is a shared atomic pointer, looked up afresh
 * at each such replace.
 */
#include "platform/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>

#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

// Each of four draws gives four hex digits, lowest first: a draw ending in 0x1a2b adds "b2a1".
std::string randomToken() {
    static const char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        auto value = source();
        for (int j = 0; j < 4; ++j, value >>= 4) {
            token += kDigits[value & 0xF];
        }
    }
    return token;
}

// Read on the file tools' writing thread too.
std::atomic<const FileOpener*> chosenOpener{nullptr};

}  // namespace

std::optional<std::string> readFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    std::string bytes;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char buffer[65536];
    // The last block is usually short, which makes read fail, so gcount tells whether it still
    // brought bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

Result<FreshFile> createFreshFile(const fs::path& folder, fs::perms mode,
                                  const FileOpener& opener) {
    std::error_code error;
    for (int attempt = 0; attempt < 8; ++attempt) {
        FreshFile fresh;
        fresh.path = folder / pathFromUtf8("~orvanta-" + randomToken() + ".tmp");
        fresh.handle = opener.createNew(fresh.path, mode);
        if (fresh.handle != -1) {
            return fresh;
        }
        // errno is taken before another call can change it. Only a taken name is worth a new
        // token; after eight of those the caller gets file_exists.
        error = std::error_code(errno, std::generic_category());
        if (error != std::errc::file_exists) {
            break;
        }
    }
    return Error(error);
}

// Only the pointer is kept, so the opener must outlive every replace that may use it.
void setFileOpener(const FileOpener* opener) {
    chosenOpener.store(opener);
}

Result<void> replaceFile(const fs::path& path, std::string_view bytes) {
    if (const FileOpener* opener = chosenOpener.load()) {
        return replaceFile(path, bytes, *opener);
    }
    return replaceFile(path, bytes, FileOpener());
}
