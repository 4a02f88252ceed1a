#include "history/GroupRecords.h"

#include <utility>

#include "members/GroupRoles.h"

Result<std::vector<GroupRecord>> readGroupRecords(const MemberHistory& history) {
    Result<std::vector<GroupOutline>> groups = history.outlineOfEveryGroup();
    if (!groups) {
        return groups.error();
    }
    const GroupRoles roles = GroupRoles::load(history.folder());
    std::vector<GroupRecord> records;
    records.reserve(groups->size());
    for (GroupOutline& group : groups.value()) {
        std::string role = roles.textOf(group.number);
        records.push_back({std::move(group.number), std::move(group.name), std::move(group.runs),
                           std::move(group.numbers), std::move(group.alike), std::move(role)});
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
        changes.record.number = std::move(group.latest.number);
        changes.record.name = std::move(group.latest.name);
        changes.record.runs = std::move(group.latest.runs);
        changes.record.role = std::move(role);
        changes.history = std::move(group.runs);
        changes.members = std::move(group.latest.members);
    }
    return all;
}
