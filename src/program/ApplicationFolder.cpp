#include "program/ApplicationFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/ResultStore.h"

namespace fs = std::filesystem;

std::string applicationFolder(std::string_view programFolder, bool installed,
                              std::string_view documentsFolder) {
    if (!installed) {
        return std::string(programFolder);
    }
    return joinUnder(documentsFolder, kInstalledFolderName);
}

OpenedFolder openApplicationFolder(const std::string& programFolder,
                                   const std::string& documentsFolder) {
    std::error_code error;
    // Only a regular file counts: whatever else stands at the name was not put there by the
    // package.
    const bool installed =
        fs::is_regular_file(pathFromUtf8(joinUnder(programFolder, kInstalledMarker)), error);
    OpenedFolder opened{applicationFolder(programFolder, installed, documentsFolder), {}};
    if (installed) {
        fs::create_directories(pathFromUtf8(opened.path), error);
        if (error || !fs::is_directory(pathFromUtf8(opened.path), error)) {
            opened.problem = "cannot create " + opened.path +
                             (error ? ": " + error.message() : ": not a folder");
        }
    }
    return opened;
}
