#include "history/GroupOverview.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/CalendarText.h"
#include "results/MemberDetails.h"

namespace {

int numberAt(std::string_view text, std::size_t at, std::size_t length) {
    int value = 0;
    if (at + length <= text.size()) {
        std::from_chars(text.data() + at, text.data() + at + length, value);
    }
    return value;
}

// The latest run at or before `time`, or nothing.
const RunFigures* runAtOrBefore(const std::vector<RunFigures>& runs, std::string_view time) {
    const RunFigures* found = nullptr;
    for (const RunFigures& run : runs) {
        if (run.run.time > time) {
            break;
        }
        found = &run;
    }
    return found;
}

std::optional<int> changeSince(const GroupRecord& group, std::string_view since) {
    const RunFigures* base = runAtOrBefore(group.runs, since);
    if (!base || group.runs.empty()) {
        return std::nullopt;
    }
    return group.runs.back().run.membersRead - base->run.membersRead;
}

std::string signedText(const std::optional<int>& change) {
    if (!change) {
        return {};
    }
    return (*change > 0 ? "+" : "") + std::to_string(*change);
}

}  // namespace

std::string overviewRole(const GroupRecord& group) {
    return group.role;
}

ReadShown latestReadShown(const GroupRecord& group) {
    if (group.runs.empty()) {
        return {};
    }
    const HistoryRun& latest = group.runs.back().run;
    const std::optional<LatestRead>& read = group.latestRead;
    // A read kept before the latest run came is older than that run, whatever its time says.
    if (read && read->outcome.kind != ReadOutcome::Kind::Complete && read->latestRun == latest.id) {
        return {read->time, readOutcomeText(read->outcome)};
    }
    return {latest.time, readOutcomeText({})};
}

std::string daysBefore(std::string_view time, int days) {
    using namespace std::chrono;
    const year_month_day date{year{numberAt(time, 0, 4)},
                              month{static_cast<unsigned>(numberAt(time, 5, 2))},
                              day{static_cast<unsigned>(numberAt(time, 8, 2))}};
    const year_month_day earlier{sys_days(date) - std::chrono::days(days)};
    return calendarText(earlier, {}, "%Y-%m-%d") +
           std::string(time.size() > 10 ? time.substr(10) : std::string_view());
}

std::vector<OverviewRow> overviewRows(const std::vector<GroupRecord>& groups, std::string_view now,
                                      const QuietSettings& quiet) {
    const std::string weekAgo = daysBefore(now, 7);
    const std::string monthAgo = daysBefore(now, 30);
    std::vector<OverviewRow> rows;
    rows.reserve(groups.size());
    for (const GroupRecord& group : groups) {
        OverviewRow& row = rows.emplace_back();
        row.number = group.number;
        row.name = group.name;
        row.role = overviewRole(group);
        if (group.runs.empty()) {
            continue;
        }
        const HistoryRun& latest = group.runs.back().run;
        ReadShown read = latestReadShown(group);
        row.latestTime = std::move(read.time);
        row.result = std::move(read.result);
        row.members = latest.membersRead;
        row.change7 = changeSince(group, weekAgo);
        row.change30 = changeSince(group, monthAgo);
        for (const RunFigures& run : group.runs) {
            if (run.run.time > weekAgo && run.changes) {
                row.joined7 += run.changes->joined;
                row.left7 += run.changes->left;
            }
        }
        if (const std::optional<DetailDate> day = parseDetailDate(latest.time)) {
            const QuietCount count = countQuiet(group.alike, *day, quiet);
            row.quiet = count.quiet;
            row.rolesKnown = count.rolesKnown;
        }
    }
    return rows;
}

PeopleFigures peopleAcross(const std::vector<GroupRecord>& groups, std::size_t maxOverlaps) {
    PeopleFigures people;
    constexpr std::size_t kInOne = std::numeric_limits<std::size_t>::max();
    // Each number with the first group it is in and, for the few in several, where their groups
    // are listed: a list for every number would cost more than all the rest.
    struct Seen {
        std::size_t first = 0;
        std::size_t several = kInOne;
    };
    std::size_t all = 0;
    for (const GroupRecord& group : groups) {
        all += group.numbers.size();
    }
    std::unordered_map<std::string_view, Seen> seen;
    seen.reserve(all);
    std::vector<std::string_view> severalNumbers;
    std::vector<std::vector<std::size_t>> severalGroups;  // in the order of the groups
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const std::string& number : groups[g].numbers) {
            const auto [found, added] = seen.try_emplace(number, Seen{g, kInOne});
            Seen& first = found->second;
            if (added || first.first == g) {
                continue;
            }
            if (first.several == kInOne) {
                first.several = severalGroups.size();
                severalNumbers.push_back(number);
                severalGroups.push_back({first.first, g});
            } else if (severalGroups[first.several].back() != g) {
                severalGroups[first.several].push_back(g);
            }
        }
    }
    people.distinct = seen.size();
    people.inSeveral = severalNumbers.size();
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::string>> shared;
    for (std::size_t n = 0; n < severalNumbers.size(); ++n) {
        const std::vector<std::size_t>& in = severalGroups[n];
        for (std::size_t a = 0; a < in.size(); ++a) {
            for (std::size_t b = a + 1; b < in.size(); ++b) {
                shared[{in[a], in[b]}].emplace_back(severalNumbers[n]);
            }
        }
    }
    for (auto& [pair, numbers] : shared) {
        people.largest.push_back({pair.first, pair.second, std::move(numbers)});
    }
    std::stable_sort(people.largest.begin(), people.largest.end(),
                     [](const GroupOverlap& a, const GroupOverlap& b) {
                         return a.numbers.size() > b.numbers.size();
                     });
    if (people.largest.size() > maxOverlaps) {
        people.largest.resize(maxOverlaps);
    }
    // Shorter numbers are smaller ones.
    for (GroupOverlap& overlap : people.largest) {
        std::sort(overlap.numbers.begin(), overlap.numbers.end(),
                  [](const std::string& a, const std::string& b) {
                      return std::pair(a.size(), std::string_view(a)) <
                             std::pair(b.size(), std::string_view(b));
                  });
    }
    return people;
}

std::string peopleText(const PeopleFigures& people) {
    return "所有群的成员去重后共" + std::to_string(people.distinct) + "人，其中" +
           std::to_string(people.inSeveral) + "人在两个或更多群里。";
}

std::string overlapText(const GroupOverlap& overlap, const std::vector<GroupRecord>& groups) {
    const auto label = [&groups](std::size_t at) {
        return at < groups.size() ? groups[at].name + "(" + groups[at].number + ")" : std::string();
    };
    return label(overlap.first) + " 与 " + label(overlap.second) + "：共同成员" +
           std::to_string(overlap.numbers.size()) + "人";
}

std::vector<std::string> overviewHeadings() {
    return {"群",      "群号",     "身份",      "最近提取", "结果",      "人数",
            "7天变化", "30天变化", "7天新加入", "7天退出",  "不活跃成员"};
}

std::vector<std::string> overviewCells(const OverviewRow& row) {
    return {row.name,
            row.number,
            row.role,
            row.latestTime.substr(0, 16),
            row.result,
            std::to_string(row.members),
            signedText(row.change7),
            signedText(row.change30),
            std::to_string(row.joined7),
            std::to_string(row.left7),
            std::to_string(row.quiet)};
}

std::vector<std::size_t> overviewNumberColumns() {
    return {5, 6, 7, 8, 9, 10};
}
