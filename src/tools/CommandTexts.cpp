/*
 * Builds the Chinese sentences that the menu commands show in boxes, from the names, counts and
 * lists handed in. The functions keep no state and show nothing themselves. Names are quoted by
 * inQuotes and lists are laid out by nameList, so a change of quoting or line breaks belongs
 * there.
 */
#include "tools/CommandTexts.h"

std::string inQuotes(std::string_view name) {
    return "“" + std::string(name) + "”";
}

std::string nameList(std::string_view heading, const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    // The CR stands in front of the heading and of each name, so the list can be appended straight
    // to a finished sentence and ends without a blank line: heading H with names a and b gives
    // \rH\ra\rb.
    std::string text = "\r" + std::string(heading);
    for (const std::string& name : names) {
        text += "\r" + name;
    }
    return text;
}

std::string cannotOpenText(std::string_view fileName) {
    return "无法打开文件" + inQuotes(fileName) + "。";
}

std::string cannotReadText(std::string_view fileName) {
    return "无法读取文件" + inQuotes(fileName) + "。";
}

std::string cannotWriteText(std::string_view fileName, bool existed) {
    // The sentence about the earlier file is added just when one stood there, as otherwise nothing
    // could have been kept.
    return "无法写入文件" + inQuotes(fileName) + "。" + (existed ? "原来的文件没有改动。" : "") +
           "请检查磁盘空间和文件夹的权限。";
}

std::string sameFileText(std::string_view outputName, std::string_view inputName) {
    return "文件" + inQuotes(outputName) + "和要读取的文件" + inQuotes(inputName) +
           "是同一个文件，为了不改动原文件，没有写入。";
}

std::string mergeReport(std::int32_t merged, std::int32_t removed,
                        const std::vector<std::string>& unreadable) {
    std::string text = "合并完成，共合并" + std::to_string(merged) + "个邮箱。";
    // With merged 5 and removed 2 the text gives both numbers; with removed 0 a fixed sentence
    // takes the place of the second.
    if (removed > 0) {
        text += "已自动为你去除了" + std::to_string(removed) + "个重复的邮箱。";
    } else {
        text += "没有发现重复的邮箱。";
    }
    text += nameList("以下文件无法读取，已跳过：", unreadable);
    return text + "\r是否直接打开合并的文件？";
}

std::string singleLineFolderMissingText(std::string_view folderName) {
    return "找不到存放不换行格式的文件夹" + inQuotes(folderName) + "，请重新启动本程序后再转换。";
}

std::string convertedReport(const std::vector<std::string>& unreadable,
                            const std::vector<std::string>& unwritten) {
    return "转换完毕！请点击“文件”菜单的子菜单“打开不换行格式邮箱提取结果”查看。" +
           nameList("以下文件无法读取，已跳过：", unreadable) +
           nameList("以下文件无法写入，原来的文件没有改动：", unwritten);
}

std::string conversionReport(std::optional<std::size_t> addressCount, std::string_view outputName) {
    // A missing count is left out of the sentence, but a present 0 would be printed, so a
    // conversion without a count must pass an empty optional.
    const std::string done = addressCount
                                 ? "转换完毕，共" + std::to_string(*addressCount) + "个邮箱。"
                                 : std::string("转换完毕！");
    return done + "已保存为" + inQuotes(outputName) + "。\r是否直接打开转换后的文件？";
}

std::string noAddressText(std::string_view fileName) {
    return "文件" + inQuotes(fileName) + "中没有找到邮箱。";
}

std::string mergeTargetIsInputText(std::string_view inputName) {
    return "不能把合并结果保存到要合并的文件" + inQuotes(inputName) + "中，请另选一个文件名。";
}

std::string nothingMergedText(const std::vector<std::string>& unreadable) {
    return "没有合并：选择的文件都无法读取。" + nameList("无法读取的文件：", unreadable);
}

std::string nothingToSplitText(std::string_view fileName, std::size_t count) {
    return "文件" + inQuotes(fileName) + "中只有" + std::to_string(count) + "个邮箱，不需要分割。";
}

std::string perPartQuestion(std::string_view fileName, std::size_t count) {
    return "文件" + inQuotes(fileName) + "中共有" + std::to_string(count) +
           "个邮箱。\r每个文件保存多少个邮箱？";
}

std::string splitReport(std::size_t parts, std::string_view firstName, std::string_view lastName) {
    return "分割完毕！共分成" + std::to_string(parts) + "个文件：" + inQuotes(firstName) + "至" +
           inQuotes(lastName) + "。\r是否打开所在的文件夹？";
}
