#include "history/GroupRecords.h"

#include <unordered_map>
#include <utility>

#include "history/HistoryReads.h"
#include "members/GroupRoles.h"

namespace {

// What the history knows of each group beside its runs: the account's role in it and what came
// of its latest read.
class GroupExtras {
public:
    static Result<GroupExtras> of(const MemberHistory& history) {
        Result<std::vector<LatestRead>> reads = latestReads(history.folder());
        if (!reads) {
            return reads.error();
        }
        GroupExtras extras(GroupRoles::load(history.folder()));
        for (LatestRead& read : reads.value()) {
            std::string number = read.groupNumber;
            extras.reads_.emplace(std::move(number), std::move(read));
        }
        return extras;
    }

    // The record of a group with its runs, given its role and latest read; each read is given
    // once.
    GroupRecord recordOf(std::string number, std::string name, std::vector<RunFigures> runs) {
        GroupRecord record;
        record.role = roles_.textOf(number);
        if (const auto found = reads_.find(number); found != reads_.end()) {
            record.latestRead = std::move(found->second);
        }
        record.number = std::move(number);
        record.name = std::move(name);
        record.runs = std::move(runs);
        return record;
    }

private:
    explicit GroupExtras(GroupRoles roles) : roles_(std::move(roles)) {}

    GroupRoles roles_;
    std::unordered_map<std::string, LatestRead> reads_;
};

}  // namespace

Result<std::vector<GroupRecord>> readGroupRecords(const MemberHistory& history) {
    Result<std::vector<GroupOutline>> groups = history.outlineOfEveryGroup();
    if (!groups) {
        return groups.error();
    }
    Result<GroupExtras> extras = GroupExtras::of(history);
    if (!extras) {
        return extras.error();
    }
    std::vector<GroupRecord> records;
    records.reserve(groups->size());
    for (GroupOutline& group : groups.value()) {
        GroupRecord& record = records.emplace_back(extras.value().recordOf(
            std::move(group.number), std::move(group.name), std::move(group.runs)));
        record.numbers = std::move(group.numbers);
        record.alike = std::move(group.alike);
    }
    return records;
}

Result<std::vector<GroupChanges>> readGroupChanges(const MemberHistory& history,
                                                   const std::string& from, const std::string& to) {
    Result<std::vector<GroupSpanChanges>> groups = history.changesWithin(from, to);
    if (!groups) {
        return groups.error();
    }
    Result<GroupExtras> extras = GroupExtras::of(history);
    if (!extras) {
        return extras.error();
    }
    std::vector<GroupChanges> all;
    all.reserve(groups->size());
    for (GroupSpanChanges& group : groups.value()) {
        GroupChanges& changes = all.emplace_back();
        changes.record =
            extras.value().recordOf(std::move(group.latest.number), std::move(group.latest.name),
                                    std::move(group.latest.runs));
        changes.history = std::move(group.runs);
        changes.members = std::move(group.latest.members);
    }
    return all;
}
