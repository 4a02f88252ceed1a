#include "history/GroupRecords.h"

#include <utility>

#include "page/GroupRoles.h"

namespace {

// The latest run's members into the record; an error where the store had them but gave none.
Result<void> addLatestMembers(const MemberHistory& history, GroupRecord& record) {
    if (record.runs.empty()) {
        return {};
    }
    std::optional<MemberSnapshot> members = history.membersOf(record.runs.back().run.id);
    if (!members) {
        return Error(HistoryError::UnknownRuns);
    }
    record.members = std::move(*members);
    return {};
}

}  // namespace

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

Result<std::vector<GroupChanges>> readGroupChanges(const MemberHistory& history) {
    const Result<std::vector<HistoryGroup>> groups = history.groups();
    if (!groups) {
        return groups.error();
    }
    const GroupRoles roles = GroupRoles::load(history.folder());
    std::vector<GroupChanges> all;
    all.reserve(groups->size());
    for (const HistoryGroup& group : *groups) {
        Result<std::vector<RunChanges>> runs = history.groupHistory(group.number);
        if (!runs) {
            return runs.error();
        }
        GroupChanges& changes = all.emplace_back();
        changes.record.number = group.number;
        changes.record.name = group.name;
        changes.record.role = roles.textOf(group.number);
        for (const RunChanges& run : runs.value()) {
            changes.record.runs.push_back(run.figures);
        }
        changes.history = std::move(runs.value());
        if (const Result<void> read = addLatestMembers(history, changes.record); !read) {
            return read.error();
        }
    }
    return all;
}
