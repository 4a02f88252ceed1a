#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/PrivateFile.h"

namespace fs = std::filesystem;

Result<fs::path> createPrivateFile(const fs::path& folder, std::string_view prefix) {
    // mkstemp creates the file with O_EXCL and mode 0600, trying other names while one is taken.
    std::string name = (folder / (std::string(prefix) + "XXXXXX")).string();
    const int handle = ::mkstemp(name.data());
    if (handle < 0) {
        return Error(std::error_code(errno, std::generic_category()));
    }
    ::close(handle);
    return fs::path(name);
}
