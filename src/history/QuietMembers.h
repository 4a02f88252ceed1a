#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/MembershipChanges.h"
#include "results/MemberDetails.h"

// The two settings of the list of members who have gone quiet.
struct QuietSettings {
    // Days since the last message at least.
    int daysSilent = 180;
    // Days since joining at least, so that newcomers, who may not have spoken yet, are spared.
    int daysInGroup = 30;
    bool operator==(const QuietSettings&) const = default;
};

// One member of a run with the days the quiet list goes by, counted to the day of the run.
struct QuietMember {
    SnapshotMember member;
    bool neverSpoke = false;  // the page shows "-" as the last message
    // Whole days from the last message; nothing for one who never spoke, or whose last message
    // the run did not show as a date.
    std::optional<int> daysSilent;
    // Whole days from joining. A join the page shows as a text rather than a date is one before
    // May 2012, when the service began to keep the time: it counts the days since 2012-05-01,
    // fewer than there were. Nothing where the run shows no join at all.
    std::optional<int> daysInGroup;
};

// The members of one run of a group who have gone quiet: those whose last message is at least
// the days of the first setting ago, or who never spoke, and who joined at least the days of the
// second setting ago. The owner and the admins are never among them; a member whose last message
// or join the run does not show is not either, as nothing says that member is quiet. The days are
// counted once, so that a change of the settings only walks the members again.
class QuietMembers {
public:
    QuietMembers() = default;
    QuietMembers(const MemberSnapshot& members, const DetailDate& runDay);

    // The quiet members under the settings: those who never spoke first, then the longest silent;
    // members alike keep the run's order.
    std::vector<const QuietMember*> list(const QuietSettings& settings) const;
    // Whether the run knew each member's role. A run kept before the program read roles, or read
    // from the page's table alone, did not: its owner and admins cannot be told apart.
    bool rolesKnown() const { return rolesKnown_; }

private:
    std::vector<QuietMember> candidates_;
    bool rolesKnown_ = true;
};

// Members of one run alike in what the quiet list goes by: their join, last message and role as
// the page showed them, and how many members have just these.
struct MembersAlike {
    std::string joined;
    std::string lastSpoke;
    std::string role;
    int members = 0;
    bool operator==(const MembersAlike&) const = default;
};

struct QuietCount {
    int quiet = 0;
    bool rolesKnown = true;  // as QuietMembers::rolesKnown()
    bool operator==(const QuietCount&) const = default;
};

// How many of a run's members are quiet under the settings, as QuietMembers lists them, from the
// members alike, which the history reads far faster than each member's values.
QuietCount countQuiet(const std::vector<MembersAlike>& members, const DetailDate& runDay,
                      const QuietSettings& settings);

// The list file: each number on a line of its own, as in the number lists.
std::string quietNumbersText(const std::vector<const QuietMember*>& members);

// The list as a table for its workbook: number, card, nick, role, join and last message as the
// run showed them, and the two counts of days.
MemberDetails quietTable(const std::vector<const QuietMember*>& members);
// The columns of the table whose whole numbers are numbers.
inline constexpr std::size_t kQuietDaysSilentColumn = 6;
inline constexpr std::size_t kQuietDaysInGroupColumn = 7;

// "不活跃成员 <群名>(<群号>) <YYYY-MM-DD HHMM>" with ".txt" or ".xlsx", for the run's time
// ("YYYY-MM-DD HH:MM:SS").
std::string quietListFileName(std::string_view groupName, std::string_view groupNumber,
                              std::string_view runTime, std::string_view extension);
