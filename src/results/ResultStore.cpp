#include "results/ResultStore.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 11> kStartupFolders = {
    kNumberFolder,      kEmailFolder,      kEmailSheetFolder, kCardFolder,
    kNumberSheetFolder, kSingleLineFolder, kUnusedCardFolder, kTemp1Folder,
    kTemp2Folder,       kTemp3Folder,      kDetailsFolder,
};

struct Suffixes {
    std::string_view groupNamed;
    std::string_view numberOnly;  // empty: the role has no number-only name
};

Suffixes suffixesOf(FileRole role) {
    switch (role) {
        case FileRole::Address:
            return {")成员QQ邮箱.txt", "群成员QQ邮箱.txt"};
        case FileRole::Number:
            return {")成员QQ号.txt", "群成员QQ号.txt"};
        case FileRole::RecordCard:
            return {")成员群名片(昵称).txt", "群成员群名片(昵称).txt"};
        case FileRole::StagedCard:
            return {")成员群名片.txt", {}};
        // Written straight under the name they end with, so that a later run replaces them.
        case FileRole::StagedEmailSheet:
        case FileRole::StagedNumberSheet:
            return {")成员群名片.xls", {}};
        case FileRole::StagingNicknames:
            return {")成员QQ邮箱.txt", {}};
        case FileRole::StagingCards:
            return {")成员QQ号.txt", {}};
        case FileRole::StagingNumbers:
            return {")成员群名片(昵称).txt", {}};
        case FileRole::DetailsWorkbook:
            return {")成员详情.xlsx", {}};
    }
    return {};
}

// Symbolic links are passed over so that nothing outside the folder changes its permissions.
void makeContentWritable(const fs::path& folder) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::recursive_directory_iterator it(folder, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end) {
        std::error_code entryError;
        if (!it->is_symlink(entryError)) {
            const bool isFolder = it->is_directory(entryError);
            fs::permissions(it->path(), isFolder ? fs::perms::owner_all : fs::perms::owner_write,
                            fs::perm_options::add, entryError);
        }
        it.increment(ec);
    }
}

}  // namespace

std::span<const std::string_view> startupFolders() {
    return kStartupFolders;
}

ScanVariant scanVariantFor(std::string_view versionName) {
    return versionName == "Windows XP" || versionName == "Windows Vista" ? ScanVariant::Staged
                                                                         : ScanVariant::Record;
}

NameForm nameFormFor(std::string_view versionName) {
    return versionName == "Windows 7" || versionName == "Windows 8" ? NameForm::NumberOnly
                                                                    : NameForm::GroupNamed;
}

std::string_view folderOf(FileRole role) {
    switch (role) {
        case FileRole::Address:
            return kEmailFolder;
        case FileRole::Number:
            return kNumberFolder;
        case FileRole::RecordCard:
        case FileRole::StagedCard:
            return kCardFolder;
        case FileRole::StagedEmailSheet:
            return kEmailSheetFolder;
        case FileRole::StagedNumberSheet:
            return kNumberSheetFolder;
        case FileRole::StagingNicknames:
            return kTemp1Folder;
        case FileRole::StagingCards:
            return kTemp2Folder;
        case FileRole::StagingNumbers:
            return kTemp3Folder;
        case FileRole::DetailsWorkbook:
            return kDetailsFolder;
    }
    return {};
}

std::string resultFileName(FileRole role, NameForm form, std::string_view groupName,
                           std::string_view groupNumber) {
    const Suffixes suffixes = suffixesOf(role);
    std::string name;
    if (form == NameForm::NumberOnly && !suffixes.numberOnly.empty()) {
        name.append(groupNumber).append(suffixes.numberOnly);
    } else {
        name.append(groupName).append("群(").append(groupNumber).append(suffixes.groupNamed);
    }
    return name;
}

bool endsInSeparator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string joinUnder(std::string_view folder, std::string_view name, char separator) {
    std::string path(folder);
    if (!endsInSeparator(folder)) {
        path += separator;
    }
    return path.append(name);
}

std::string detailsFilePath(std::string_view appFolder, std::string_view fileName, char separator) {
    return joinUnder(joinUnder(appFolder, kDetailsFolder, separator), fileName, separator);
}

std::string resultPath(std::string_view appFolder, FileRole role, NameForm form,
                       std::string_view groupName, std::string_view groupNumber, char separator) {
    return joinUnder(joinUnder(appFolder, folderOf(role), separator),
                     resultFileName(role, form, groupName, groupNumber), separator);
}

void createResultFolders(const std::string& appFolder) {
    for (const std::string_view folder : startupFolders()) {
        // mkdir never alters what already stands at the name, be it a folder or a plain file.
        std::error_code ec;
        fs::create_directory(pathFromUtf8(joinUnder(appFolder, folder)), ec);
    }
}

void removeStagingFolders(const std::string& appFolder) {
    for (const std::string_view name : {kTemp1Folder, kTemp2Folder, kTemp3Folder}) {
        const fs::path folder = pathFromUtf8(joinUnder(appFolder, name));
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(folder, ec))) {
            continue;
        }
        fs::remove_all(folder, ec);
        if (ec) {
            makeContentWritable(folder);
            fs::remove_all(folder, ec);
        }
    }
}
