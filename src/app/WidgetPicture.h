#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "results/WriteProblem.h"

// Saves what the widget shows as a PNG at `file` (shown to the user as `shownPath`), replaced as
// every result file is; the note for the user: where it went, or why it did not.
inline std::string saveWidgetPicture(QWidget& widget, const std::string& shownPath,
                                     const std::filesystem::path& file) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!widget.grab().save(&buffer, "PNG")) {
        return "图片未能写入：图片生成失败";
    }
    const std::string problem = writeProblemText(
        replaceFile(file, std::string_view(png.constData(), static_cast<std::size_t>(png.size()))),
        file.parent_path());
    return problem.empty() ? "图片已保存到：" + shownPath : "图片未能写入：" + problem;
}
