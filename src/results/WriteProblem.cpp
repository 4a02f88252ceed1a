#include "results/WriteProblem.h"

#include <cerrno>

#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& name) {
    return "“" + utf8FromPath(name) + "”";
}

}  // namespace

std::string writeProblemText(const std::error_code& error, const fs::path& folder) {
    const std::error_condition condition = error.default_error_condition();
    if (condition.category() != std::generic_category()) {
        return error.message();
    }
    switch (condition.value()) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "磁盘空间不足";
        case EFBIG:
            return "文件超出了系统允许的大小";
        case EACCES:
        case EPERM:
            return "没有写入文件夹" + quoted(folder.filename()) + "的权限";
        case EROFS:
            return "磁盘只能读取";
        case EISDIR:
            return "同名的文件夹占着它的位置";
        case ENOENT:
        case ENOTDIR:
            if (std::error_code ignored; fs::is_regular_file(folder, ignored)) {
                return "同名的文件占着文件夹" + quoted(folder.filename()) + "的位置";
            }
            return "文件夹" + quoted(folder.filename()) + "不存在";
        case ENAMETOOLONG:
            return "文件名太长";
        case EILSEQ:
            return "文件名含有系统不接受的字符";
        case EMFILE:
        case ENFILE:
            return "同时打开的文件太多";
        case EBUSY:
            return "文件正被占用";
        case EIO:
            return "磁盘读写出错";
        default:
            return error.message();
    }
}

std::string writeProblemText(const Error& error, const fs::path& folder) {
    return error.reason.empty() ? writeProblemText(error.code, folder) : error.reason;
}

std::string writeProblemText(const Result<void>& written, const fs::path& folder) {
    return written ? std::string() : writeProblemText(written.error(), folder);
}
