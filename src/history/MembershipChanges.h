#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/MemberFacts.h"
#include "members/MemberSnapshot.h"
#include "results/MemberDetails.h"

struct MemberChange {
    // RoleChanged: the member became or ceased to be the owner or an admin.
    enum class Kind { Joined, Left, Renamed, RoleChanged };
    Kind kind = Kind::Joined;
    // As the earlier run saw the member; empty for one who joined.
    SnapshotMember before;
    // As the later run saw the member; empty for one who left.
    SnapshotMember after;
    bool operator==(const MemberChange&) const = default;
};

struct ChangeCounts {
    int joined = 0;
    int left = 0;
    int renamed = 0;
    int roles = 0;
    bool operator==(const ChangeCounts&) const = default;
};

// What changed from one run to a later one, by member number: who joined (in the later run's
// order), who left (in the earlier run's order), then whose card or nick changed, then whose role
// changed. A role only changes from one known role to another: a run that did not know it (an
// empty role) changes nothing. Other values, such as the last-message date, change without being
// a change of membership.
std::vector<MemberChange> membershipChanges(const MemberSnapshot& earlier,
                                            const MemberSnapshot& later);

ChangeCounts countChanges(const std::vector<MemberChange>& changes);

// "新加入", "退出", "改名" or "身份改变".
std::string changeKindText(MemberChange::Kind kind);
// What the change was, as its row says it: the kind, and for a change of role "成为群主",
// "不再是群主", "成为管理员" or "不再是管理员".
std::string changeText(const MemberChange& change);

// The columns a change is shown in, in the workbooks and the history window: its kind, the
// member's number, card, nick, join date and last message (as the later run saw them; as the
// earlier run did for one who left), and the card and nick before a rename.
std::vector<std::string> changeHeadings();
std::vector<std::string> changeCells(const MemberChange& change);

// "新加入N人，退出M人，群名片或昵称改变K人。", with "，管理员变动K人" before the full stop when
// roles changed.
std::string changeCountsText(const ChangeCounts& counts);
// "与上次（YYYY-MM-DD HH:MM）相比：新加入N人，退出M人，群名片或昵称改变K人。" for the earlier run's
// time as the history keeps it ("YYYY-MM-DD HH:MM:SS"), shown to the minute.
std::string changeReportLine(std::string_view previousRunTime, const ChangeCounts& counts);

// One member in the activity sheet, with the whole days from the last message and from joining
// to the day of the run; a date the page does not show as a date gives no days.
struct MemberActivity {
    SnapshotMember member;
    std::optional<int> daysSinceSpoke;
    std::optional<int> daysSinceJoined;
    // By the service's answers: the last message and the join to the second, as workbook cells,
    // empty for a member who never spoke or who joined before May 2012.
    DetailCell spokeAt = {};
    DetailCell joinedAt = {};
};

// Every member, those who never spoke (no date as last message) first, then by the last
// message, oldest first; members alike keep their page order. With the members the service's
// answers stated, the days and the order go by their exact times instead of the page's dates, and
// a member they did not state has no times.
std::vector<MemberActivity> memberActivity(const MemberSnapshot& members, const DetailDate& runDay,
                                           const std::vector<MemberFacts>* facts = nullptr);

// Whole days from one date to a later one, ignoring the time of day.
int daysBetween(const DetailDate& from, const DetailDate& to);

// The text without the characters that no file name may hold on some system, for a name that
// members or the user chose.
std::string fileNamePart(std::string_view text);
// "<群名>(<群号>)" for a file name: characters no file name may hold are left out of the name.
std::string groupFileLabel(std::string_view groupName, std::string_view groupNumber);
// A run's time ("YYYY-MM-DD HH:MM:SS") to the minute as "YYYY-MM-DD HHMM", which a file name may
// hold on every system.
std::string runTimeStamp(std::string_view time);

// "成员变动 <群名>(<群号>) <从> 至 <到>.xlsx", the two runs' times ("YYYY-MM-DD HH:MM:SS") to the
// minute as "YYYY-MM-DD HHMM"; characters no file name may hold are left out of the group name.
std::string membershipChangesFileName(std::string_view groupName, std::string_view groupNumber,
                                      std::string_view fromTime, std::string_view toTime);
