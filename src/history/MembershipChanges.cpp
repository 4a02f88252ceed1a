#include "history/MembershipChanges.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "results/ServiceColumns.h"

namespace {

std::unordered_map<std::string_view, const SnapshotMember*> byNumber(
    const MemberSnapshot& members) {
    std::unordered_map<std::string_view, const SnapshotMember*> index;
    index.reserve(members.size());
    for (const SnapshotMember& member : members) {
        // emplace keeps the first row of a number, as uniqueMembers does.
        index.emplace(member.number, &member);
    }
    return index;
}

std::chrono::sys_days dayOf(const DetailDate& date) {
    using namespace std::chrono;
    return sys_days(year(date.year) / month(static_cast<unsigned>(date.month)) /
                    day(static_cast<unsigned>(date.day)));
}

std::optional<int> daysSince(const std::string& pageText, const DetailDate& runDay) {
    const std::optional<DetailDate> date = parseDetailDate(pageText);
    return date ? std::optional<int>(daysBetween(*date, runDay)) : std::nullopt;
}

// A role changes only between two roles the runs knew.
bool roleChanged(const SnapshotMember& before, const SnapshotMember& after) {
    return !before.role.empty() && !after.role.empty() && before.role != after.role;
}

bool before(const DetailDate& a, const DetailDate& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

MemberActivity exactActivity(const SnapshotMember& member, const MemberFacts* stated,
                             const DetailDate& runDay) {
    MemberActivity row{member, std::nullopt, std::nullopt, {}, {}};
    if (!stated) {
        return row;
    }
    row.spokeAt = serviceTimeCell(stated->lastSpeakTime);
    row.joinedAt = serviceTimeCell(stated->joinTime);
    if (row.spokeAt.date) {
        row.daysSinceSpoke = daysBetween(*row.spokeAt.date, runDay);
    }
    if (row.joinedAt.date) {
        row.daysSinceJoined = daysBetween(*row.joinedAt.date, runDay);
    }
    return row;
}

}  // namespace

std::vector<MemberChange> membershipChanges(const MemberSnapshot& earlier,
                                            const MemberSnapshot& later) {
    const auto before = byNumber(earlier);
    const auto after = byNumber(later);
    std::vector<MemberChange> joined;
    std::vector<MemberChange> renamed;
    std::vector<MemberChange> roles;
    // Walking the snapshots rather than the maps keeps the page's order; a repeated number is
    // looked at only at its first row.
    std::unordered_set<std::string_view> done;
    for (const SnapshotMember& member : later) {
        if (member.number.empty() || !done.insert(member.number).second) {
            continue;
        }
        const auto found = before.find(member.number);
        if (found == before.end()) {
            joined.push_back({MemberChange::Kind::Joined, {}, member});
            continue;
        }
        if (found->second->card != member.card || found->second->nick != member.nick) {
            renamed.push_back({MemberChange::Kind::Renamed, *found->second, member});
        }
        if (roleChanged(*found->second, member)) {
            roles.push_back({MemberChange::Kind::RoleChanged, *found->second, member});
        }
    }
    std::vector<MemberChange> changes = std::move(joined);
    done.clear();
    for (const SnapshotMember& member : earlier) {
        if (member.number.empty() || !done.insert(member.number).second) {
            continue;
        }
        if (!after.contains(member.number)) {
            changes.push_back({MemberChange::Kind::Left, member, {}});
        }
    }
    changes.insert(changes.end(), std::make_move_iterator(renamed.begin()),
                   std::make_move_iterator(renamed.end()));
    changes.insert(changes.end(), std::make_move_iterator(roles.begin()),
                   std::make_move_iterator(roles.end()));
    return changes;
}

ChangeCounts countChanges(const std::vector<MemberChange>& changes) {
    ChangeCounts counts;
    for (const MemberChange& change : changes) {
        switch (change.kind) {
            case MemberChange::Kind::Joined:
                ++counts.joined;
                break;
            case MemberChange::Kind::Left:
                ++counts.left;
                break;
            case MemberChange::Kind::Renamed:
                ++counts.renamed;
                break;
            case MemberChange::Kind::RoleChanged:
                ++counts.roles;
                break;
        }
    }
    return counts;
}

std::string changeKindText(MemberChange::Kind kind) {
    switch (kind) {
        case MemberChange::Kind::Joined:
            return "新加入";
        case MemberChange::Kind::Left:
            return "退出";
        case MemberChange::Kind::Renamed:
            return "改名";
        case MemberChange::Kind::RoleChanged:
            return "身份改变";
    }
    return {};
}

std::string changeText(const MemberChange& change) {
    if (change.kind != MemberChange::Kind::RoleChanged) {
        return changeKindText(change.kind);
    }
    if (change.after.role == kOwnerRole) {
        return "成为群主";
    }
    if (change.before.role == kOwnerRole) {
        return "不再是群主";
    }
    return change.after.role == kAdminRole ? "成为管理员" : "不再是管理员";
}

std::vector<std::string> changeHeadings() {
    return {"变动", "QQ号", "群名片", "昵称", "入群时间", "最后发言", "原群名片", "原昵称"};
}

std::vector<std::string> changeCells(const MemberChange& change) {
    const bool left = change.kind == MemberChange::Kind::Left;
    const SnapshotMember& member = left ? change.before : change.after;
    const bool renamed = change.kind == MemberChange::Kind::Renamed;
    return {changeText(change),
            member.number,
            member.card,
            member.nick,
            member.joined,
            member.lastSpoke,
            renamed ? change.before.card : std::string(),
            renamed ? change.before.nick : std::string()};
}

std::string changeCountsText(const ChangeCounts& counts) {
    std::string text = "新加入" + std::to_string(counts.joined) + "人，退出" +
                       std::to_string(counts.left) + "人，群名片或昵称改变" +
                       std::to_string(counts.renamed) + "人";
    if (counts.roles > 0) {
        text += "，管理员变动" + std::to_string(counts.roles) + "人";
    }
    return text + "。";
}

std::string changeReportLine(std::string_view previousRunTime, const ChangeCounts& counts) {
    return "与上次（" + std::string(previousRunTime.substr(0, 16)) + "）相比：" +
           changeCountsText(counts);
}

int daysBetween(const DetailDate& from, const DetailDate& to) {
    return static_cast<int>((dayOf(to) - dayOf(from)).count());
}

std::vector<MemberActivity> memberActivity(const MemberSnapshot& members, const DetailDate& runDay,
                                           const std::vector<MemberFacts>* facts) {
    std::vector<MemberActivity> rows;
    rows.reserve(members.size());
    if (facts) {
        const FactsByNumber stated(*facts);
        for (const SnapshotMember& member : members) {
            rows.push_back(exactActivity(member, stated.find(member.number), runDay));
        }
    } else {
        for (const SnapshotMember& member : members) {
            rows.push_back(
                {member, daysSince(member.lastSpoke, runDay), daysSince(member.joined, runDay)});
        }
    }
    // Most days since the last message first, and of one day the earlier message; no date at all
    // counts as longest ago.
    std::stable_sort(
        rows.begin(), rows.end(), [](const MemberActivity& a, const MemberActivity& b) {
            if (a.daysSinceSpoke.has_value() != b.daysSinceSpoke.has_value()) {
                return !a.daysSinceSpoke.has_value();
            }
            if (a.daysSinceSpoke != b.daysSinceSpoke) {
                return a.daysSinceSpoke.value_or(0) > b.daysSinceSpoke.value_or(0);
            }
            return a.spokeAt.date && b.spokeAt.date && before(*a.spokeAt.date, *b.spokeAt.date);
        });
    return rows;
}

std::string fileNamePart(std::string_view text) {
    constexpr std::string_view kForbidden = "/\\<>:|*?\"";
    std::string name;
    for (const char c : text) {
        if (kForbidden.find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= 0x20) {
            name.push_back(c);
        }
    }
    return name;
}

std::string groupFileLabel(std::string_view groupName, std::string_view groupNumber) {
    return fileNamePart(groupName) + "(" + std::string(groupNumber) + ")";
}

std::string runTimeStamp(std::string_view time) {
    std::string stamp(time.substr(0, 10));
    if (time.size() >= 16) {
        stamp.append(" ").append(time.substr(11, 2)).append(time.substr(14, 2));
    }
    return stamp;
}

std::string membershipChangesFileName(std::string_view groupName, std::string_view groupNumber,
                                      std::string_view fromTime, std::string_view toTime) {
    return "成员变动 " + groupFileLabel(groupName, groupNumber) + " " + runTimeStamp(fromTime) +
           " 至 " + runTimeStamp(toTime) + ".xlsx";
}
