#include "members/MemberSnapshot.h"

#include <string>
#include <unordered_set>
#include <utility>

MemberSnapshot uniqueMembers(std::vector<SnapshotMember> rows) {
    MemberSnapshot members;
    members.reserve(rows.size());
    std::unordered_set<std::string> seen;
    seen.reserve(rows.size());
    for (SnapshotMember& row : rows) {
        if (!row.number.empty() && seen.insert(row.number).second) {
            members.push_back(std::move(row));
        }
    }
    return members;
}
