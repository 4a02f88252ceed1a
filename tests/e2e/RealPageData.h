#pragma once

#include <string>
#include <vector>

// The account and the members that the real-like member page serves. Plain data, so that tests
// compute the files they expect from the same values the page shows.
struct RealMember {
    std::string nick;       // UTF-8 as the user typed it: spaces, emoji, any script, "," and "。"
    std::string card;       // may be empty
    std::string tag;        // shown only when the group uses member tags
    std::string number;     // the QQ number, digits
    std::string gender;     // "男", "女" or "未知"
    int qage = 0;           // shown as "N年"
    std::string joinDate;   // "YYYY/MM/DD" or "2012年5月以前"
    std::string level;      // "冒泡(13)", shown only when the group has levels
    std::string lastSpeak;  // "YYYY/MM/DD" or "-"
    int role = 0;           // 0 member, 1 admin, 2 owner (an icon only)
    bool badRecord = false;
};

// The three headings of the page's group chooser, in the order it lists them.
enum class GroupKind { Created, Managed, Joined };

struct RealGroup {
    std::string gid;
    std::string name;
    int maxMembers = 500;
    GroupKind kind = GroupKind::Joined;
    bool tags = false;
    bool levels = false;
    // The service refuses this account the group's members: it is neither owner nor admin.
    bool adminsOnly = false;
    std::vector<RealMember> members;
};

// Members that always come out the same for the same arguments. The first rows hold the hard
// cases: spaces inside, before and after a name, an emoji, "," and "。", an empty card, HTML's
// own characters, Cyrillic, Thai and Korean text, a join date before 2012, a member who never
// spoke, and names and cards that a spreadsheet would run as formulas.
RealGroup generatedGroup(std::string gid, std::string name, int members, bool tags, bool levels,
                         GroupKind kind = GroupKind::Joined);

// The test account, in the order of the page's group chooser: a 9-member group first (so it
// opens by itself), a 205-member group with tags and levels, a 50-member group with neither, a
// group with levels only and one with tags only. Some names hold "/" and ":".
std::vector<RealGroup> fixtureAccount();
