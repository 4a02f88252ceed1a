#include "history/QuietMembers.h"

#include <algorithm>

#include "members/MemberFacts.h"

namespace {

// What the member page shows as the last message of a member who never spoke.
constexpr std::string_view kNeverSpoke = "-";
// The page shows no join date before this day, when the service began to keep the time.
constexpr DetailDate kFirstJoinDate{2012, 5, 1};

bool manages(const SnapshotMember& member) {
    return member.role == kOwnerRole || member.role == kAdminRole;
}

QuietMember quietMember(const SnapshotMember& member, const DetailDate& runDay) {
    QuietMember quiet{member, member.lastSpoke == kNeverSpoke, std::nullopt, std::nullopt};
    if (const auto spoke = parseDetailDate(member.lastSpoke)) {
        quiet.daysSilent = daysBetween(*spoke, runDay);
    }
    if (const auto joined = parseDetailDate(member.joined)) {
        quiet.daysInGroup = daysBetween(*joined, runDay);
    } else if (!member.joined.empty()) {
        quiet.daysInGroup = daysBetween(kFirstJoinDate, runDay);
    }
    return quiet;
}

bool isQuiet(const QuietMember& member, const QuietSettings& settings) {
    const bool silent =
        member.neverSpoke || (member.daysSilent && *member.daysSilent >= settings.daysSilent);
    return silent && member.daysInGroup && *member.daysInGroup >= settings.daysInGroup;
}

// A cell as the text it is, never taken for a date, cut to what a cell holds.
DetailCell textCell(const std::string& text) {
    return DetailCell{cellOf(text).text, std::nullopt};
}

std::string daysText(std::optional<int> days) {
    return days ? std::to_string(*days) : std::string();
}

}  // namespace

QuietMembers::QuietMembers(const MemberSnapshot& members, const DetailDate& runDay) {
    candidates_.reserve(members.size());
    for (const SnapshotMember& member : uniqueMembers(members)) {
        rolesKnown_ = rolesKnown_ && !member.role.empty();
        if (!manages(member)) {
            candidates_.push_back(quietMember(member, runDay));
        }
    }
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const QuietMember& a, const QuietMember& b) {
                         if (a.neverSpoke != b.neverSpoke) {
                             return a.neverSpoke;
                         }
                         return a.daysSilent.value_or(-1) > b.daysSilent.value_or(-1);
                     });
}

std::vector<const QuietMember*> QuietMembers::list(const QuietSettings& settings) const {
    std::vector<const QuietMember*> quiet;
    for (const QuietMember& member : candidates_) {
        if (isQuiet(member, settings)) {
            quiet.push_back(&member);
        }
    }
    return quiet;
}

QuietCount countQuiet(const std::vector<MembersAlike>& members, const DetailDate& runDay,
                      const QuietSettings& settings) {
    QuietCount count;
    SnapshotMember alike;
    for (const MembersAlike& kind : members) {
        count.rolesKnown = count.rolesKnown && !kind.role.empty();
        alike.joined = kind.joined;
        alike.lastSpoke = kind.lastSpoke;
        alike.role = kind.role;
        if (!manages(alike) && isQuiet(quietMember(alike, runDay), settings)) {
            count.quiet += kind.members;
        }
    }
    return count;
}

std::string quietNumbersText(const std::vector<const QuietMember*>& members) {
    std::string text;
    text.reserve(members.size() * 12 + 2);
    for (const QuietMember* member : members) {
        text.append(member->member.number).append("\r\n");
    }
    // The lists end with an empty line.
    return text.append("\r\n");
}

MemberDetails quietTable(const std::vector<const QuietMember*>& members) {
    MemberDetails table;
    table.headings = {"QQ号",     "群名片",   "昵称",       "身份",
                      "入群时间", "最后发言", "未发言天数", "入群天数"};
    table.members.reserve(members.size());
    for (const QuietMember* quiet : members) {
        const SnapshotMember& m = quiet->member;
        std::vector<DetailCell>& row = table.members.emplace_back();
        row.reserve(table.headings.size());
        // Names stay text whatever they look like; the dates are the page's, as the run kept them.
        for (const std::string& text : {m.number, m.card, m.nick, m.role}) {
            row.push_back(textCell(text));
        }
        for (const std::string& text :
             {m.joined, m.lastSpoke, daysText(quiet->daysSilent), daysText(quiet->daysInGroup)}) {
            row.push_back(cellOf(text));
        }
    }
    return table;
}

std::string quietListFileName(std::string_view groupName, std::string_view groupNumber,
                              std::string_view runTime, std::string_view extension) {
    return "不活跃成员 " + groupFileLabel(groupName, groupNumber) + " " + runTimeStamp(runTime) +
           std::string(extension);
}
