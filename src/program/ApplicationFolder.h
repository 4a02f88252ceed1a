#pragma once

#include <string>
#include <string_view>

// The file that the Debian package installs beside the program, and only it. A program that
// finds it was installed by the package manager: it cannot write beside itself and keeps its
// results in the user's documents folder. The portable folder and the build have no such file.
inline constexpr std::string_view kInstalledMarker = "installed-by-package";

// The folder of the user's documents folder that an installed program keeps its results in.
inline constexpr std::string_view kInstalledFolderName = "Orvanta";

// Where the results, the group list and the staging folders go: the folder that holds the
// program, unless the program was installed; then `Orvanta` in the documents folder.
std::string applicationFolder(std::string_view programFolder, bool installed,
                              std::string_view documentsFolder);

struct OpenedFolder {
    std::string path;
    std::string problem;  // why an installed program's folder could not be made; empty when fine
};

// Looks for the marker beside the program, picks the application folder and, for an installed
// program, creates it (with the documents folder, when that is missing too).
OpenedFolder openApplicationFolder(const std::string& programFolder,
                                   const std::string& documentsFolder);
