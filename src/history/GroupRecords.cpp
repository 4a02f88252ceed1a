#include "history/GroupRecords.h"

#include <utility>

#include "members/GroupRoles.h"

Result<std::vector<GroupRecord>> readGroupRecords(const MemberHistory& history) {
    Result<std::vector<GroupLatest>> groups = history.latestOfEveryGroup();
    if (!groups) {
        return groups.error();
    }
    const GroupRoles roles = GroupRoles::load(history.folder());
    std::vector<GroupRecord> records;
    records.reserve(groups->size());
    for (GroupLatest& group : groups.value()) {
        std::string role = roles.textOf(group.number);
        records.push_back({std::move(group.number), std::move(group.name), std::move(group.runs),
                           std::move(group.members), std::move(role)});
    }
    return records;
}

Result<std::vector<GroupChanges>> readGroupChanges(const MemberHistory& history,
                                                   const std::string& from, const std::string& to) {
    Result<std::vector<GroupSpanChanges>> groups = history.changesWithin(from, to);
    if (!groups) {
        return groups.error();
    }
    const GroupRoles roles = GroupRoles::load(history.folder());
    std::vector<GroupChanges> all;
    all.reserve(groups->size());
    for (GroupSpanChanges& group : groups.value()) {
        GroupChanges& changes = all.emplace_back();
        std::string role = roles.textOf(group.latest.number);
        changes.record = {std::move(group.latest.number), std::move(group.latest.name),
                          std::move(group.latest.runs), std::move(group.latest.members),
                          std::move(role)};
        changes.history = std::move(group.runs);
    }
    return all;
}
