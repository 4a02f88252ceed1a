#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Result.h"

// What came of one read of a group, whether it worked or not. The history keeps the latest read
// of each group apart from its runs, so that the overview can say when each group was last read
// and whether that read worked; a read that did not work never becomes a run.
struct ReadOutcome {
    enum class Kind {
        Complete,    // every member read, the files written and the run kept in the history
        Refused,     // the member service would not give the members, all or part of the way
        CutShort,    // fewer members read than the group has
        Stopped,     // ended before its end: the page moved to another group, or the window closed
        NotWritten,  // every member read, but files, or the history, could not be written
    };
    // Why the service refused, as the run's report said it.
    enum class Refusal {
        LoginLost,
        OwnersAndAdminsOnly,
        NoCountNorMembers,    // "ec" 0 with neither a count nor a member
        CountWithoutMembers,  // "ec" 0 and a count, but no member where the first were asked for
        NoCount,
        // An HTTP error status without a code of the service's: a refusal, or a status of 500 or
        // more, the service failing.
        ServiceError,
        Unreadable,  // an answer that was no JSON of the service's, such as a login page
        Other,
    };
    enum class Stop { GroupSwitched, WindowClosed };

    Kind kind = Kind::Complete;
    std::optional<Refusal> refusal;  // for Refused
    // The service's "ec" of a refusal of another kind, the HTTP status of a ServiceError.
    int errorCode = 0;
    std::optional<Stop> stop;  // for Stopped
    int membersRead = 0;
    // The group's member count as the page or the service gave it; nothing where neither did.
    std::optional<int> membersShown;
    // For NotWritten: the files that could not be written; none where it was the history.
    int filesFailed = 0;
    bool operator==(const ReadOutcome&) const = default;
};

// A group's latest read as the history keeps it.
struct LatestRead {
    std::string groupNumber;
    std::string groupName;
    std::string time;  // local time of the read's end, "YYYY-MM-DD HH:MM:SS"
    ReadOutcome outcome;
    // The id of the group's latest complete run when the read was kept: the run the read made,
    // for a complete one. A later run means a later complete read. Nothing where the group had
    // no run yet.
    std::optional<std::int64_t> latestRun;
    bool operator==(const LatestRead&) const = default;
};

// The overview's words for an outcome: "完整", "被拒绝：只有群主和管理员能查看成员",
// "失败：服务器出错（HTTP 502）", "不完整：读到120人，共300人", "中途停止：窗口已关闭",
// "未能写入2个文件" and the like.
std::string readOutcomeText(const ReadOutcome& outcome);

// A read kept: and where the store was damaged, the name it was given beside the new store that
// took the read ("成员历史.sqlite.损坏-YYYYMMDD-HHMM").
struct LatestReadKept {
    std::optional<std::string> setAsideAs;
};

// The run's report on keeping its read: "成员历史没有记下这次提取：…" when it was not kept, or what
// became of a damaged store; empty when all went well.
std::string latestReadProblem(const Result<LatestReadKept>& kept);
