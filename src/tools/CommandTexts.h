#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts the File and Tools menus show: boxes, questions and the file dialogs' captions. Lines
// of a box are joined by a lone CR.

inline constexpr std::string_view kQuestionCaption = "提示";

// File menu.
inline constexpr std::string_view kNoFilesText = "文件夹中没有文件";
inline constexpr std::string_view kOnlyOneFileText = "文件夹中只有一个文件，不需要合并";
inline constexpr std::string_view kNotMergedText = "尚未合并";
inline constexpr std::string_view kNotConvertedText = "尚未转换";
inline constexpr std::string_view kConvertQuestion =
    "要把邮箱提取结果转换成分号分割并连续排列的形式吗？";

// Tools menu: the file dialogs.
inline constexpr std::string_view kPickToSingleLineCaption = "请选择要转换成单行格式的邮箱文件";
inline constexpr std::string_view kPickToMultiLineCaption = "请选择要转换成多行格式的邮箱文件";
inline constexpr std::string_view kPickToMergeCaption = "请选择要合并的邮箱文件（可以选择多个）";
inline constexpr std::string_view kSaveMergedCaption = "合并后的邮箱文件保存为";
inline constexpr std::string_view kSuggestedMergedName = "合并的邮箱.txt";
inline constexpr std::string_view kPickToSplitCaption = "请选择要分割的邮箱文件";

// A file or folder name as the boxes quote it.
std::string inQuotes(std::string_view name);
// A heading and the names below it, each on a line of its own; nothing when there is no name.
std::string nameList(std::string_view heading, const std::vector<std::string>& names);

std::string cannotOpenText(std::string_view fileName);
std::string cannotReadText(std::string_view fileName);
// `existed`: an earlier file stood at the name and is kept as it was.
std::string cannotWriteText(std::string_view fileName, bool existed);
std::string sameFileText(std::string_view outputName, std::string_view inputName);

// The end of a merge, asking whether to open the merged file.
std::string mergeReport(std::int32_t merged, std::int32_t removed,
                        const std::vector<std::string>& unreadable);

std::string singleLineFolderMissingText(std::string_view folderName);
std::string convertedReport(const std::vector<std::string>& unreadable,
                            const std::vector<std::string>& unwritten);

// `addressCount`: the addresses of a conversion to one address a line.
std::string conversionReport(std::optional<std::size_t> addressCount, std::string_view outputName);
std::string noAddressText(std::string_view fileName);

std::string mergeTargetIsInputText(std::string_view inputName);
std::string nothingMergedText(const std::vector<std::string>& unreadable);

std::string nothingToSplitText(std::string_view fileName, std::size_t count);
std::string perPartQuestion(std::string_view fileName, std::size_t count);
std::string splitReport(std::size_t parts, std::string_view firstName, std::string_view lastName);
