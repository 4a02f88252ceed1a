#include "history/GroupRecords.h"

#include <unordered_map>
#include <utility>

#include "history/HistoryReads.h"
#include "members/GroupRoles.h"

namespace {

// Each group's latest read by its number.
Result<std::unordered_map<std::string, LatestRead>> latestReadsOf(const MemberHistory& history) {
    Result<std::vector<LatestRead>> reads = latestReads(history.folder());
    if (!reads) {
        return reads.error();
    }
    std::unordered_map<std::string, LatestRead> byNumber;
    for (LatestRead& read : reads.value()) {
        std::string number = read.groupNumber;
        byNumber.emplace(std::move(number), std::move(read));
    }
    return byNumber;
}

std::optional<LatestRead> readOf(std::unordered_map<std::string, LatestRead>& reads,
                                 const std::string& number) {
    const auto found = reads.find(number);
    return found == reads.end() ? std::nullopt
                                : std::optional<LatestRead>(std::move(found->second));
}

}  // namespace

Result<std::vector<GroupRecord>> readGroupRecords(const MemberHistory& history) {
    Result<std::vector<GroupOutline>> groups = history.outlineOfEveryGroup();
    if (!groups) {
        return groups.error();
    }
    Result<std::unordered_map<std::string, LatestRead>> reads = latestReadsOf(history);
    if (!reads) {
        return reads.error();
    }
    const GroupRoles roles = GroupRoles::load(history.folder());
    std::vector<GroupRecord> records;
    records.reserve(groups->size());
    for (GroupOutline& group : groups.value()) {
        std::string role = roles.textOf(group.number);
        std::optional<LatestRead> read = readOf(reads.value(), group.number);
        records.push_back({std::move(group.number), std::move(group.name), std::move(group.runs),
                           std::move(group.numbers), std::move(group.alike), std::move(role),
                           std::move(read)});
    }
    return records;
}

Result<std::vector<GroupChanges>> readGroupChanges(const MemberHistory& history,
                                                   const std::string& from, const std::string& to) {
    Result<std::vector<GroupSpanChanges>> groups = history.changesWithin(from, to);
    if (!groups) {
        return groups.error();
    }
    Result<std::unordered_map<std::string, LatestRead>> reads = latestReadsOf(history);
    if (!reads) {
        return reads.error();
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
        changes.record.latestRead = readOf(reads.value(), changes.record.number);
        changes.history = std::move(group.runs);
        changes.members = std::move(group.latest.members);
    }
    return all;
}
