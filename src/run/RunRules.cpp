#include "run/RunRules.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "page/ServiceMembers.h"
#include "platform/FilePath.h"
#include "platform/Utf8Text.h"
#include "results/WriteProblem.h"

namespace {

constexpr char kCarriageReturn = '\r';

}  // namespace

std::string statusText(std::string_view prefix, int barValue) {
    return std::string(prefix) + std::to_string(barValue) + " %";
}

std::string notLoggedInMessage() {
    return std::string("你还没有登录！请选择下面任意一种方法登录：") + kCarriageReturn +
           "1.使用QQ手机版扫描二维码登录。" + kCarriageReturn +
           "2.点击软件界面下部“帐号密码登录”，填写QQ号码和密码登录。" + kCarriageReturn +
           "3.如已登录QQ软件，点击本软件界面你的QQ头像登录。";
}

std::string missingNumberMessage() {
    return "请填写QQ群号码！你可点击“选择QQ群”界面上你要提取的QQ群的名称，系统会自动输入相应群号"
           "码和群名称。点击返回按钮可随时回到“选择QQ群”界面。";
}

int scrollStepTarget(int memberCount) {
    return memberCount / 10 + 1;
}

bool progressBoundPassed(std::string_view memberCount, std::string_view groupNumber, int barValue) {
    const auto count = parseNumber(memberCount);
    if (!count) {
        return true;
    }
    return static_cast<float>(*count / 21) > static_cast<float>(barValue) && !groupNumber.empty();
}

std::string completionReport(std::string_view appFolder, std::string_view memberCount,
                             char separator) {
    return "提取完毕！" + std::string(memberCount) +
           "个邮箱、号码、群名片（昵称）。提取结果以群名称和群号码命名，分别保存到了：" +
           kCarriageReturn + "“" + joinUnder(appFolder, kEmailFolder, separator) +
           "”及“QQ群成员”、“QQ群成员群名片（昵称）”目录下。请点击“文件”菜单的相应子菜单查看！";
}

std::string workbookProblemText(const Error& error, const std::filesystem::path& workbook) {
    return writeProblemText(error, workbook.parent_path());
}

std::string withWorkbookProblem(std::string report, const std::optional<Error>& workbookError,
                                const std::filesystem::path& workbook) {
    if (workbookError) {
        report.append(1, kCarriageReturn)
            .append("成员详情工作簿(Excel)未能写入：")
            .append(workbookProblemText(*workbookError, workbook))
            .append("。");
    }
    return report;
}

std::string cutShortReport(std::string_view appFolder, int rowsRead,
                           std::optional<int> membersShown, bool earlierKept, char separator) {
    std::string report = "提取未完成！";
    if (membersShown) {
        report += "页面显示本群有" + std::to_string(*membersShown) + "个成员，只读到了" +
                  std::to_string(rowsRead) + "个。";
    } else {
        report += "只读到了" + std::to_string(rowsRead) + "个成员。";
    }
    report += kCarriageReturn;
    if (earlierKept) {
        report += "本群原有的提取结果没有改动。请检查登录和网络后重新提取。";
    } else if (rowsRead == 0) {
        report += "没有写入任何文件。请检查登录和网络后重新提取。";
    } else {
        report += "读到的成员已保存到了：“" + joinUnder(appFolder, kEmailFolder, separator) +
                  "”及“QQ群成员”、“QQ群成员群名片（昵称）”目录下，名单不完整。请检查登录和网络后"
                  "重新提取。";
    }
    return report;
}

namespace {

constexpr int kFirstServerError = 500;
// The most of the service's own words a report quotes.
constexpr std::size_t kServiceWordsShown = 40;

// An error status of the service's own failing rather than its refusing.
bool serverFailed(const Refusal& refusal) {
    return refusal.kind == Refusal::Kind::ServiceError && refusal.httpStatus >= kFirstServerError;
}

// The service's words for an error, as one short line of plain text.
std::string serviceWords(std::string_view errorText) {
    std::string words;
    for (const char c : htmlUnescaped(errorText)) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ';
        if (!blank || (!words.empty() && words.back() != ' ')) {
            words.push_back(blank ? ' ' : c);
        }
    }
    while (!words.empty() && words.back() == ' ') {
        words.pop_back();
    }
    if (countUtf8Characters(words) > kServiceWordsShown) {
        words.resize(utf8PrefixLength(words, kServiceWordsShown));
        words += "…";
    }
    return words;
}

}  // namespace

bool ownersAndAdminsOnly(const Refusal& refusal, std::optional<GroupRole> role) {
    if (refusal.kind == Refusal::Kind::LoginExpired || serverFailed(refusal)) {
        return false;
    }
    return refusal.kind == Refusal::Kind::NotAdmin || role == GroupRole::Joined;
}

std::string refusalMessage(const Refusal& refusal, std::optional<GroupRole> role) {
    constexpr std::string_view kOwnersAndAdmins =
        "只有群主和管理员能查看本群成员，本账号不能提取这个群。";
    std::string seen;
    // A refusal that names its code or status; the others say what the service left out.
    bool coded = false;
    std::string_view advice = "请稍后重新提取。";
    switch (refusal.kind) {
        case Refusal::Kind::LoginExpired:
            return "登录已过期，请在页面上重新登录后再提取。";
        case Refusal::Kind::NotAdmin:
            return std::string(kOwnersAndAdmins);
        case Refusal::Kind::NoMembers:
            seen = "服务器没有送来本群的成员人数和成员。";
            break;
        case Refusal::Kind::CountWithoutMembers:
            seen = "服务器送来了本群的成员人数，却没有送来成员。";
            break;
        case Refusal::Kind::NoCount:
            seen = "服务器没有送来本群的成员人数。";
            advice = "请检查网络后重新提取。";
            break;
        case Refusal::Kind::Unreadable:
            seen = "服务器送来的答复不是成员列表。";
            advice = "请检查登录和网络后重新提取。";
            break;
        case Refusal::Kind::ServiceError:
            if (serverFailed(refusal)) {
                return "服务器出错（HTTP " + std::to_string(refusal.httpStatus) +
                       "），请稍后重新提取。";
            }
            seen = "服务器拒绝了读取（HTTP " + std::to_string(refusal.httpStatus) + "）";
            coded = true;
            break;
        case Refusal::Kind::Other: {
            const std::string words = serviceWords(refusal.errorText);
            seen = "服务器拒绝了读取（ec=" + std::to_string(refusal.errorCode) +
                   (words.empty() ? "" : "：" + words) + "）";
            coded = true;
            break;
        }
    }
    if (role == GroupRole::Joined) {
        return seen + (coded ? "：" : "") + std::string(kOwnersAndAdmins);
    }
    if (coded) {
        return seen;
    }
    if (!role) {
        return seen + "如果本账号只是加入了这个群：只有群主和管理员能查看本群成员。";
    }
    return seen + std::string(advice);
}

std::string groupLabel(std::string_view name, std::string_view number,
                       std::optional<GroupRole> role) {
    std::string label = "“" + std::string(name) + "”（" + std::string(number);
    if (role) {
        label += "，" + std::string(roleText(*role));
    }
    return label + "）";
}

std::string refusedReport(std::string_view groupLabel, const Refusal& refusal,
                          std::optional<GroupRole> role, bool earlierKept) {
    return std::string(groupLabel) + "：" + refusalMessage(refusal, role) + kCarriageReturn +
           (earlierKept ? "本群原有的提取结果没有改动。" : "没有写入任何文件。");
}

std::string answersDisagreeMessage(int rowsRead, int membersAnswered) {
    return "页面的成员表有" + std::to_string(rowsRead) + "个成员，而服务器为本群送来了" +
           std::to_string(membersAnswered) + "个，两者不一致。";
}

std::string membersDisagreeMessage(int onlyInTable, int onlyInAnswers) {
    std::string message = "页面的成员表与服务器为本群送来的成员不一致：";
    if (onlyInTable > 0) {
        message += "成员表里有" + std::to_string(onlyInTable) + "人服务器没有送来";
    }
    if (onlyInAnswers > 0) {
        message += std::string(onlyInTable > 0 ? "，" : "") + "服务器送来的成员中有" +
                   std::to_string(onlyInAnswers) + "人不在成员表里";
    }
    return message + "。";
}

std::string withWriteFailures(std::string report, const WriteFailures& failures) {
    for (const WriteFailure& failure : failures) {
        report.append(1, kCarriageReturn);
        if (failure.error) {
            const std::filesystem::path folder = pathFromUtf8(failure.path).parent_path();
            report.append("未能写入文件：")
                .append(failure.path)
                .append("（")
                .append(writeProblemText(failure.error, folder))
                .append("）。");
        } else {
            report.append("未能读取文件：").append(failure.path).append("。");
        }
    }
    return report;
}

std::string groupSwitchedMessage() {
    return "提取已停止：页面已换成另一个QQ群。本次没有写入任何文件，请在页面上选好要提取的群后"
           "重新开始。";
}
