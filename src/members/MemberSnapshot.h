#pragma once

#include <string>
#include <vector>

// One member as one complete run read the member page, the texts as the page shows them
// without the blanks around them.
struct SnapshotMember {
    std::string number;
    std::string nick;
    std::string card;
    std::string joined;     // "入群时间"
    std::string lastSpoke;  // "最后发言"; the page shows "-" for a member who never spoke
    std::string level;      // "等级(积分)", in groups that show levels
    // "群主", "管理员" or "成员", as the service's answers state it. The page marks the owner and
    // the admins with an icon that has no text, so a run read from the table alone, and a run kept
    // before the program read roles, leave this empty: the role is unknown.
    std::string role;
    bool operator==(const SnapshotMember&) const = default;
};

// A group's members as one run read them, in page order, each number once.
using MemberSnapshot = std::vector<SnapshotMember>;

// Drops the rows without a number and keeps only the first row of a number that a read holds
// twice, so that a run counts each member once whatever the page repeated.
MemberSnapshot uniqueMembers(std::vector<SnapshotMember> rows);
