#include "history/LatestRead.h"

#include "history/HistoryTexts.h"

namespace {

// A status of 500 or more is the service failing rather than refusing.
constexpr int kFirstServerError = 500;

bool serviceFailed(const ReadOutcome& outcome) {
    return outcome.refusal == ReadOutcome::Refusal::ServiceError &&
           outcome.errorCode >= kFirstServerError;
}

std::string refusalText(const ReadOutcome& outcome) {
    switch (outcome.refusal.value_or(ReadOutcome::Refusal::Other)) {
        case ReadOutcome::Refusal::LoginLost:
            return "登录已过期";
        case ReadOutcome::Refusal::OwnersAndAdminsOnly:
            return "只有群主和管理员能查看成员";
        case ReadOutcome::Refusal::NoCountNorMembers:
            return "服务器没有送来人数和成员";
        case ReadOutcome::Refusal::CountWithoutMembers:
            return "服务器送来了人数，没有送来成员";
        case ReadOutcome::Refusal::NoCount:
            return "服务器没有送来人数";
        case ReadOutcome::Refusal::ServiceError:
            return (serviceFailed(outcome) ? "服务器出错（HTTP " : "服务器拒绝了读取（HTTP ") +
                   std::to_string(outcome.errorCode) + "）";
        case ReadOutcome::Refusal::Unreadable:
            return "服务器的答复不是成员列表";
        case ReadOutcome::Refusal::Other:
            break;
    }
    return "服务器拒绝了读取（ec=" + std::to_string(outcome.errorCode) + "）";
}

// "读到120人，共300人", or "读到120人" where the group's count is not known.
std::string membersText(const ReadOutcome& outcome) {
    std::string text = "读到" + std::to_string(outcome.membersRead) + "人";
    if (outcome.membersShown) {
        text += "，共" + std::to_string(*outcome.membersShown) + "人";
    }
    return text;
}

}  // namespace

std::string readOutcomeText(const ReadOutcome& outcome) {
    switch (outcome.kind) {
        case ReadOutcome::Kind::Complete:
            return "完整";
        case ReadOutcome::Kind::Refused:
            return (serviceFailed(outcome) ? "失败：" : "被拒绝：") + refusalText(outcome) +
                   (outcome.membersRead > 0 ? "（" + membersText(outcome) + "）" : std::string());
        case ReadOutcome::Kind::CutShort:
            return "不完整：" + membersText(outcome);
        case ReadOutcome::Kind::Stopped:
            return outcome.stop == ReadOutcome::Stop::WindowClosed ? "中途停止：窗口已关闭"
                                                                   : "中途停止：页面换了群";
        case ReadOutcome::Kind::NotWritten:
            return outcome.filesFailed > 0
                       ? "未能写入" + std::to_string(outcome.filesFailed) + "个文件"
                       : "成员历史没有保存";
    }
    return {};
}

std::string latestReadProblem(const Result<LatestReadKept>& kept) {
    if (!kept) {
        return "成员历史没有记下这次提取：" + historyReasonText(kept.error());
    }
    if (kept->setAsideAs) {
        // A read that did not work is no run, so the new store begins with the next complete one.
        return "成员历史文件已损坏，已改名为“" + *kept->setAsideAs +
               "”留存，新的成员历史从下一次完整提取开始记录。";
    }
    return {};
}
