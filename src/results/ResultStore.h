#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/FilePath.h"

inline constexpr std::string_view kEmailFolder = "QQ群成员邮箱";
inline constexpr std::string_view kNumberFolder = "QQ群成员";
inline constexpr std::string_view kCardFolder = "QQ群成员群名片(昵称)";
inline constexpr std::string_view kEmailSheetFolder = "QQ群成员群名片(昵称)Excel";
inline constexpr std::string_view kNumberSheetFolder = "QQ群成员号码Excel";
inline constexpr std::string_view kSingleLineFolder = "QQ群成员邮箱(不换行格式)";
inline constexpr std::string_view kUnusedCardFolder = "QQ群成员群名片";
inline constexpr std::string_view kTemp1Folder = "temp1";
inline constexpr std::string_view kTemp2Folder = "temp2";
inline constexpr std::string_view kTemp3Folder = "temp3";
inline constexpr std::string_view kDetailsFolder = "QQ群成员详情(Excel)";

// The eleven folders of the store in the order start-up creates them.
std::span<const std::string_view> startupFolders();

enum class NameForm { GroupNamed, NumberOnly };
enum class ScanVariant { Staged, Record };

ScanVariant scanVariantFor(std::string_view versionName);
NameForm nameFormFor(std::string_view versionName);

enum class FileRole {
    Address,
    Number,
    RecordCard,
    StagedCard,
    StagedEmailSheet,
    StagedNumberSheet,
    // The three lists a run stages in temp1, temp2 and temp3 to compose its card file and sheets
    // from; their files keep the names of the lists older programs put there.
    StagingNicknames,
    StagingCards,
    StagingNumbers,
    DetailsWorkbook,
};

std::string_view folderOf(FileRole role);

// Roles without a number-only name always take the group-named one.
std::string resultFileName(FileRole role, NameForm form, std::string_view groupName,
                           std::string_view groupNumber);

// '/' and '\\' both count: either may end a folder handed in, whatever this platform's own is.
bool endsInSeparator(std::string_view path);

// A folder that already ends in a separator (a drive or file-system root) gets none added.
std::string joinUnder(std::string_view folder, std::string_view name,
                      char separator = kNativeSeparator);

// A file of the details folder, where the workbooks, reports and pictures beside the lists go.
std::string detailsFilePath(std::string_view appFolder, std::string_view fileName,
                            char separator = kNativeSeparator);

std::string resultPath(std::string_view appFolder, FileRole role, NameForm form,
                       std::string_view groupName, std::string_view groupNumber,
                       char separator = kNativeSeparator);

// Creates each missing folder of the store; whatever already stands at a folder's name is left.
void createResultFolders(const std::string& appFolder);

// Removes temp1, temp2 and temp3 with their content, read-only entries included.
void removeStagingFolders(const std::string& appFolder);
