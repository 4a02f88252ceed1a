#include <windows.h>

#include <random>
#include <string>

#include "platform/FilePath.h"
#include "platform/PrivateFile.h"
#include "platform/WindowsError.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAttempts = 16;

// The process's number keeps two processes apart even where the random source repeats itself.
std::string uniquePart(std::random_device& source) {
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(source());
}

}  // namespace

Result<fs::path> createPrivateFile(const fs::path& folder, std::string_view prefix) {
    std::random_device source;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path path = folder / pathFromUtf8(std::string(prefix) + uniquePart(source));
        // CREATE_NEW fails on a name that is taken, where the file would otherwise be opened.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return Error(errorFromWindows(error));
        }
    }
    return Error(std::make_error_code(std::errc::file_exists));
}
