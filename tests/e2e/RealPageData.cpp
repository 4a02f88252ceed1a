/*
 * Builds groups and members by arithmetic on each row's index, with no randomness, and formats a
 * member's fields as the page shows them. fixtureAccount() calls generatedGroup() for each group;
 * that function takes the first names from a fixed table, makes up the rest and fills the other
 * fields mostly by remainders of the index. Times are made by noonOf() and become text again in
 * dayShown(), so the expected text comes from the same values as the served data.
 */
#include "e2e/RealPageData.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/LocalTime.h"

namespace {

// The rows that test names, cards and dates; the rest of a group is plain.
struct SpecialRow {
    const char* nick;
    const char* card;
};
// The position of a row matters: generatedGroup() makes index 7 an admin and a bad record, and
// gives index 8 no join time and no last message. New rows belong at the end. A group with fewer
// than 11 members gets only the first rows.
constexpr std::array<SpecialRow, 11> kSpecialRows = {{
    {"群主 大人", "老王"},
    {"Tom Lee", ""},
    {"  前后有空格 ", " 名片 前后 "},
    {"😀笑脸", "张,三。哥"},
    {"Иван Петров", "Ваня"},
    {"สมชาย", "김민수"},
    {"A&B <x> \"q\" 'y'", "<b>粗</b> & co's"},
    {"管理员小李", "小李"},
    {"老会员", ""},
    // Cards a spreadsheet would run as formulas, as members may choose them.
    {"=1+1", "@SUM(1,2)"},
    {"-1+1", "=HYPERLINK(\"http://example.invalid/\"&A1,\"点我\")"},
}};

constexpr std::array<const char*, 4> kTags = {"学生", "老师", "家长", "校友"};
// The service's "g" for a man, a woman, and one who did not say.
constexpr std::array<int, 3> kGenders = {0, 1, 255};

// The day of a service time as the page shows it, in local time.
std::string dayShown(std::int64_t seconds) {
    const std::tm local = localTime(static_cast<std::time_t>(seconds));
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

unsigned long long digitsOf(const std::string& gid) {
    unsigned long long value = 0;
    for (const char c : gid) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned long long>(c - '0');
        }
    }
    return value;
}

}  // namespace

// Counts the days since 1970 and adds 12 hours: noonOf(1970, 1, 2) is 86400 + 43200 = 129600.
std::int64_t noonOf(int year, int month, int day, int seconds) {
    using namespace std::chrono;
    const sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    return duration_cast<std::chrono::seconds>(date.time_since_epoch()).count() +
           std::int64_t{12} * 3600 + seconds;
}

const std::vector<std::string>& levelNames() {
    // A local static is initialised once, even if two threads ask for it at the same time.
    static const std::vector<std::string> names = {"潜水", "冒泡", "吐槽", "活跃", "话唠", "传说"};
    return names;
}

std::string genderShown(const RealMember& member) {
    return member.gender == 0 ? "男" : member.gender == 1 ? "女" : "未知";
}

std::string joinShown(const RealMember& member) {
    return member.joinTime == 0 ? "2012年5月以前" : dayShown(member.joinTime);
}

std::string lastSpeakShown(const RealMember& member) {
    return member.lastSpeakTime == 0 ? "-" : dayShown(member.lastSpeakTime);
}

// Levels count from 1 and the table from 0, so level 2 reads the second name. A level outside 1 to
// 6 makes at() throw.
std::string levelShown(const RealMember& member) {
    return levelNames().at(static_cast<std::size_t>(member.level - 1)) + "(" +
           std::to_string(member.points) + ")";
}

RealGroup generatedGroup(std::string gid, std::string name, int members, bool tags, bool levels,
                         GroupKind kind) {
    RealGroup group;
    // Each group's numbers differ from the other groups', so rows of one never pass for another's.
    const unsigned long long base = 100000 + (digitsOf(gid) % 900) * 10000;
    for (int i = 0; i < members; ++i) {
        RealMember m;
        const auto u = static_cast<std::size_t>(i);
        if (u < kSpecialRows.size()) {
            m.nick = kSpecialRows[u].nick;
            m.card = kSpecialRows[u].card;
        } else {
            m.nick = "成员" + std::to_string(i + 1);
            m.card = i % 3 == 0 ? "" : "名片" + std::to_string(i + 1);
        }
        // Gid 318420917 leaves 17 modulo 900, so its base is 270000 and its numbers run 270003,
        // 270010, 270017. Gids used together need different remainders, or their members get the
        // same numbers.
        m.number = std::to_string(base + static_cast<unsigned long long>(i) * 7 + 3);
        m.tag = i % 5 == 4 ? "" : kTags[u % kTags.size()];
        m.gender = kGenders[u % kGenders.size()];
        m.qage = (i * 5) % 17;
        // Times within the hour after noon UTC, to the second.
        m.joinTime = i == 8 || i % 37 == 20
                         ? 0
                         : noonOf(2013 + i % 12, 1 + i % 12, 1 + (i * 3) % 28, (i * 37) % 3600);
        m.level = 1 + static_cast<int>(u % levelNames().size());
        m.points = i * 13 % 997;
        m.lastSpeakTime = i == 8 || i % 4 == 3
                              ? 0
                              : noonOf(2024 + i % 3, 1 + i % 12, 1 + i % 28, (i * 53) % 3600);
        // Index 49 is the fiftieth member, so a group of 205 has admins at 7, 49, 99, 149 and 199.
        m.role = i == 0 ? 0 : (i == 7 || i % 50 == 49) ? 1 : 2;
        m.flag = i % 11 == 5 ? 1 : 0;
        m.badRecord = i == 7 || i % 31 == 30;
        group.members.push_back(std::move(m));
    }
    // Moved only now, as digitsOf() above still had to read gid.
    group.gid = std::move(gid);
    group.name = std::move(name);
    // The smallest size that holds the members: 205 gives 500.
    group.maxMembers = members <= 200 ? 200 : members <= 500 ? 500 : members <= 1000 ? 1000 : 3000;
    group.kind = kind;
    group.tags = tags;
    group.levels = levels;
    return group;
}

std::vector<RealGroup> fixtureAccount() {
    return {
        generatedGroup("318420917", "周末读书会", 9, false, false, GroupKind::Created),
        generatedGroup("562310448", "高三(2)班/家长:群", 205, true, true, GroupKind::Managed),
        generatedGroup("701234567", "Orvanta用户交流群", 50, false, false, GroupKind::Joined),
        generatedGroup("880011223", "摄影爱好者", 30, false, true, GroupKind::Joined),
        generatedGroup("455667788", "晨跑:打卡", 23, true, false, GroupKind::Joined),
    };
}
