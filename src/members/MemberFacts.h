#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A member's place in the group, as the member service states it.
enum class MemberRole { Unknown, Owner, Admin, Member };
enum class MemberGender { Unknown, Male, Female };

// The words the program shows for a role: "群主", "管理员", "成员", and nothing for a role it does
// not know. The membership history keeps a role by these words.
inline constexpr std::string_view kOwnerRole = "群主";
inline constexpr std::string_view kAdminRole = "管理员";
inline constexpr std::string_view kMemberRole = "成员";
std::string roleText(MemberRole role);
// "男", "女" or "未知".
std::string genderText(MemberGender gender);

// One member as the member service's answer states it, which the page's table shows only in
// part: the role behind the owner's and the admins' icons, the times to the second, the level
// and points apart. Names are as the page shows them, its HTML escapes undone.
struct MemberFacts {
    std::string number = {};
    MemberRole role = MemberRole::Unknown;
    std::string nick = {};
    std::string card = {};
    MemberGender gender = MemberGender::Unknown;
    std::optional<int> qage = {};  // years
    // Unix seconds; 0 for a member who joined before May 2012, when the service began to keep
    // the time, or whose time the answer left out.
    std::int64_t joinTime = 0;
    // Unix seconds; 0 for a member who never spoke.
    std::int64_t lastSpeakTime = 0;
    std::optional<int> level = {};
    std::optional<int> points = {};
    std::int64_t flag = 0;
    bool operator==(const MemberFacts&) const = default;
};

// The local date and time of a service time, to the second; nothing for 0 or less, which the
// service sends for a time it does not have, and for a time beyond the years the system can tell.
std::optional<std::chrono::local_seconds> serviceTime(std::int64_t unixSeconds);

// Looks members up by number in the order the answers gave them: a number given twice keeps its
// first member, as the history keeps a number's first row.
class FactsByNumber {
public:
    explicit FactsByNumber(const std::vector<MemberFacts>& facts);
    const MemberFacts* find(std::string_view number) const;

private:
    std::unordered_map<std::string_view, const MemberFacts*> index_;
};
