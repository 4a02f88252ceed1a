#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The account and the members that the real-like member page serves. Plain data, so that tests
// compute the files they expect from the same values the page shows.
struct RealMember {
    std::string nick;    // UTF-8 as the user typed it: spaces, emoji, any script, "," and "。"
    std::string card;    // may be empty
    std::string tag;     // shown only when the group uses member tags
    std::string number;  // the QQ number, digits; the service sends it as a number ("uin")
    // The member service's own fields, which the page formats.
    int gender = 0;                  // "g": 0 male, 1 female, anything else unknown
    int qage = 0;                    // shown as "N年"
    std::int64_t joinTime = 0;       // "join_time", Unix seconds; 0 before May 2012
    std::int64_t lastSpeakTime = 0;  // "last_speak_time", Unix seconds; 0 for never
    int level = 1;                   // "lv.level", a key of the answer's level table
    int points = 0;                  // "lv.point"
    int role = 2;                    // 0 owner, 1 admin, 2 member; the page shows an icon only
    int flag = 0;
    bool badRecord = false;
};

// What the page shows of a member's fields, as its script formats them: "男", "女" or "未知";
// the join day "YYYY/MM/DD" in local time, or "2012年5月以前"; the last message's day, or "-";
// the level's name with the points, "冒泡(13)".
std::string genderShown(const RealMember& member);
std::string joinShown(const RealMember& member);
std::string lastSpeakShown(const RealMember& member);
std::string levelShown(const RealMember& member);
// The level names of the answers' level table, by level from 1.
const std::vector<std::string>& levelNames();
// Unix seconds of 12:00 UTC on the day plus `seconds`, so that the day is the same in every time
// zone from UTC-11 to UTC+11.
std::int64_t noonOf(int year, int month, int day, int seconds = 0);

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
    // Where set, every member request of the group is answered with this text instead, as the
    // service may refuse a group in shapes of its own ("{\"ec\":0}", another error code, a login
    // page), with this HTTP status ("403 Forbidden"; "200 OK" where empty) and content type
    // (JSON where empty).
    std::string memberAnswer;
    std::string memberStatus;
    std::string memberType;
    // The group's member requests are never answered.
    bool unanswered = false;
    std::vector<RealMember> members;
};

// Members that always come out the same for the same arguments. The first rows hold the hard
// cases: spaces inside, before and after a name, an emoji, "," and "。", an empty card, HTML's
// own characters and an apostrophe, Cyrillic, Thai and Korean text, a join before 2012, a member
// who never spoke, and names and cards that a spreadsheet would run as formulas. The first member
// is the owner, the eighth and every fiftieth an admin.
RealGroup generatedGroup(std::string gid, std::string name, int members, bool tags, bool levels,
                         GroupKind kind = GroupKind::Joined);

// The test account, in the order of the page's group chooser: a 9-member group first (so it
// opens by itself), a 205-member group with tags and levels, a 50-member group with neither, a
// group with levels only and one with tags only. Some names hold "/" and ":".
std::vector<RealGroup> fixtureAccount();
