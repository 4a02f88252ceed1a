#include "history/MemberReport.h"
#include "history/HistorySheets.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>

#include "history/MembershipChanges.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "results/DetailsWorkbook.h"

namespace fs = std::filesystem;

namespace {

void addTextRow(MemberDetails& table, const std::vector<std::string>& texts) {
    std::vector<DetailCell>& row = table.members.emplace_back();
    row.reserve(texts.size());
    for (const std::string& text : texts) {
        row.push_back(cellOf(text));
    }
}

std::string countText(const std::optional<int>& count) {
    return count ? std::to_string(*count) : std::string();
}

void add(ChangeCounts& to, const ChangeCounts& counts) {
    to.joined += counts.joined;
    to.left += counts.left;
    to.renamed += counts.renamed;
    to.roles += counts.roles;
}

std::chrono::sys_days dayOf(std::string_view time) {
    using namespace std::chrono;
    const auto number = [time](std::size_t at, std::size_t length) {
        int value = 0;
        if (at + length <= time.size()) {
            std::from_chars(time.data() + at, time.data() + at + length, value);
        }
        return value;
    };
    return sys_days(year_month_day{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                                   day{static_cast<unsigned>(number(8, 2))}});
}

// The Monday of the week the day is in.
std::chrono::sys_days weekOf(std::string_view time) {
    const std::chrono::sys_days day = dayOf(time);
    return day - (std::chrono::weekday(day) - std::chrono::Monday);
}

constexpr const char* kOverviewSheet = "总览";
constexpr const char* kQuietSheet = "不活跃成员";

}  // namespace

MemberReport memberReport(const std::vector<GroupChanges>& groups, const ReportSpan& span,
                          const QuietSettings& quiet) {
    MemberReport report;
    report.span = span;
    for (const GroupChanges& group : groups) {
        SpanRow& row = report.rows.emplace_back();
        row.number = group.record.number;
        row.name = group.record.name;
        row.role = overviewRole(group.record);
        row.latestRead = latestReadShown(group.record);
        for (const RunChanges& run : group.history) {
            const HistoryRun& at = run.figures.run;
            if (at.time <= span.from) {
                row.membersAtStart = at.membersRead;
                row.membersAtEnd = at.membersRead;
                continue;
            }
            if (at.time > span.to) {
                break;
            }
            row.membersAtEnd = at.membersRead;
            ++row.runs;
            add(row.counts, countChanges(run.changes));
            for (const MemberChange& change : run.changes) {
                report.changes.push_back({at.time, group.record.name, group.record.number, change});
            }
        }
        add(report.totals, row.counts);
        if (group.record.runs.empty()) {
            continue;
        }
        if (const auto day = parseDetailDate(group.record.runs.back().run.time)) {
            const QuietMembers members(group.members, *day);
            const std::vector<const QuietMember*> listed = members.list(quiet);
            row.quiet = static_cast<int>(listed.size());
            for (const QuietMember* member : listed) {
                report.quiet.push_back({group.record.name, group.record.number, *member});
            }
        }
    }
    return report;
}

std::string memberReportFileName(const ReportSpan& span) {
    return "成员报告 " + runTimeStamp(span.from) + "–" + runTimeStamp(span.to) + ".xlsx";
}

std::string memberReportSummary(const MemberReport& report) {
    return "成员报告（" + report.span.from.substr(0, 16) + " 至 " + report.span.to.substr(0, 16) +
           "）：" + std::to_string(report.rows.size()) + "个群，新加入" +
           std::to_string(report.totals.joined) + "人，退出" + std::to_string(report.totals.left) +
           "人，群名片或昵称改变" + std::to_string(report.totals.renamed) + "人，身份改变" +
           std::to_string(report.totals.roles) + "人；现在不活跃的成员" +
           std::to_string(report.quiet.size()) + "人。";
}

MemberDetails spanRowsTable(const MemberReport& report) {
    MemberDetails table;
    table.headings = {"群",         "群号",       "身份",      "最近提取", "结果",
                      "开始时人数", "结束时人数", "提取次数",  "新加入",   "退出",
                      "改名",       "身份改变",   "不活跃成员"};
    table.numberColumns = {5, 6, 7, 8, 9, 10, 11, 12};
    for (const SpanRow& row : report.rows) {
        addTextRow(table, {row.name, row.number, row.role, row.latestRead.time.substr(0, 16),
                           row.latestRead.result, countText(row.membersAtStart),
                           countText(row.membersAtEnd), std::to_string(row.runs),
                           std::to_string(row.counts.joined), std::to_string(row.counts.left),
                           std::to_string(row.counts.renamed), std::to_string(row.counts.roles),
                           std::to_string(row.quiet)});
    }
    return table;
}

MemberDetails reportChangesTable(const MemberReport& report) {
    MemberDetails table;
    table.headings = {"提取时间", "群", "群号"};
    for (std::string& heading : changeHeadings()) {
        table.headings.push_back(std::move(heading));
    }
    for (const ReportChange& change : report.changes) {
        std::vector<std::string> texts = {change.time, change.groupName, change.groupNumber};
        for (std::string& cell : changeCells(change.change)) {
            texts.push_back(std::move(cell));
        }
        addTextRow(table, texts);
    }
    return table;
}

MemberDetails reportQuietTable(const MemberReport& report) {
    std::vector<const QuietMember*> members;
    members.reserve(report.quiet.size());
    for (const ReportQuiet& quiet : report.quiet) {
        members.push_back(&quiet.member);
    }
    const MemberDetails listed = quietTable(members);
    MemberDetails table;
    table.headings = {"群", "群号"};
    table.headings.insert(table.headings.end(), listed.headings.begin(), listed.headings.end());
    table.numberColumns = {kQuietDaysSilentColumn + 2, kQuietDaysInGroupColumn + 2};
    for (std::size_t i = 0; i < listed.members.size(); ++i) {
        std::vector<DetailCell>& row = table.members.emplace_back();
        row.push_back(DetailCell{report.quiet[i].groupName, std::nullopt});
        row.push_back(DetailCell{report.quiet[i].groupNumber, std::nullopt});
        row.insert(row.end(), listed.members[i].begin(), listed.members[i].end());
    }
    return table;
}

Result<void> writeMemberReport(const fs::path& path, const MemberReport& report) {
    return writeWorkbookFile(path, [&report](lxw_workbook* workbook) {
        int error = fillTableSheet(workbook, kOverviewSheet, spanRowsTable(report));
        if (error == 0) {
            error = fillTableSheet(workbook, kChangesSheetName, reportChangesTable(report));
        }
        return error != 0 ? error : fillTableSheet(workbook, kQuietSheet, reportQuietTable(report));
    });
}

std::vector<std::string> latestReports(const fs::path& detailsFolder, std::size_t most) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(detailsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8FromPath(it->path().filename());
        if (name.starts_with("成员报告 ") && name.ends_with(".xlsx")) {
            names.push_back(name);
        }
    }
    // The names begin with their span's start, so that their order is the reports' order.
    std::sort(names.rbegin(), names.rend());
    if (names.size() > most) {
        names.resize(most);
    }
    return names;
}

std::optional<ReportSpan> dueReport(const ReportSchedule& schedule,
                                    const std::optional<std::string>& lastTo,
                                    std::string_view now) {
    const std::string to(now);
    switch (schedule.every) {
        case ReportSchedule::Every::Never:
            return std::nullopt;
        case ReportSchedule::Every::Week:
            if (lastTo && weekOf(*lastTo) >= weekOf(now)) {
                return std::nullopt;
            }
            return ReportSpan{lastTo.value_or(daysBefore(now, 7)), to};
        case ReportSchedule::Every::Days: {
            const int days = std::clamp(schedule.days, 1, 90);
            if (lastTo && *lastTo > daysBefore(now, days)) {
                return std::nullopt;
            }
            return ReportSpan{lastTo.value_or(daysBefore(now, days)), to};
        }
    }
    return std::nullopt;
}

std::optional<std::string> lastScheduledReportEnd(const fs::path& appFolder) {
    const std::optional<std::string> text = readAnsiFile(appFolder / pathFromUtf8(kReportLogName));
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::string> last;
    for (const std::string& line : splitLines(*text)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) {
            last = line.substr(0, tab);
        }
    }
    return last;
}

Result<void> noteScheduledReport(const fs::path& appFolder, const ReportSpan& span,
                                 const std::string& fileName) {
    const fs::path log = appFolder / pathFromUtf8(kReportLogName);
    std::string text = readAnsiFile(log).value_or(std::string());
    if (!text.empty() && !text.ends_with('\n')) {
        text += "\r\n";
    }
    return replaceAnsiFile(log, text + span.to + "\t" + fileName + "\r\n");
}
