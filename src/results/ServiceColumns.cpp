#include "results/ServiceColumns.h"

#include <array>
#include <optional>

#include "platform/CalendarText.h"

namespace {

DetailCell textCell(std::string text) {
    return DetailCell{std::move(text), std::nullopt};
}

DetailCell countCell(std::optional<int> value) {
    return textCell(value ? std::to_string(*value) : std::string());
}

constexpr std::array<ServiceColumn, 7> kServiceColumns = {{
    {"身份", ServiceColumnKind::Text,
     [](const MemberFacts& member) { return textCell(roleText(member.role)); }},
    {"入群时间", ServiceColumnKind::Text,
     [](const MemberFacts& member) { return serviceTimeCell(member.joinTime); }},
    {"最后发言", ServiceColumnKind::Text,
     [](const MemberFacts& member) { return serviceTimeCell(member.lastSpeakTime); }},
    {"等级", ServiceColumnKind::Number,
     [](const MemberFacts& member) { return countCell(member.level); }},
    {"积分", ServiceColumnKind::Number,
     [](const MemberFacts& member) { return countCell(member.points); }},
    {"Q龄", ServiceColumnKind::Number,
     [](const MemberFacts& member) { return countCell(member.qage); }},
    {"性别", ServiceColumnKind::Text,
     [](const MemberFacts& member) { return textCell(genderText(member.gender)); }},
}};

}  // namespace

std::span<const ServiceColumn> serviceColumns() {
    return kServiceColumns;
}

std::vector<std::string> serviceHeadings() {
    std::vector<std::string> headings;
    for (const ServiceColumn& column : kServiceColumns) {
        headings.emplace_back(column.heading);
    }
    return headings;
}

void addServiceColumns(MemberDetails& details, const MemberTable& table,
                       const std::vector<MemberFacts>& answered) {
    const std::size_t first = details.headings.size();
    for (std::size_t c = 0; c < kServiceColumns.size(); ++c) {
        details.headings.emplace_back(kServiceColumns[c].heading);
        if (kServiceColumns[c].kind == ServiceColumnKind::Number) {
            details.numberColumns.insert(first + c);
        }
    }
    const FactsByNumber facts(answered);
    for (std::size_t r = 0; r < details.members.size() && r < table.rows.size(); ++r) {
        std::vector<DetailCell>& cells = details.members[r];
        const std::optional<std::string>& number = table.rows[r].number;
        const MemberFacts* stated = number ? facts.find(withoutPageBlanks(*number)) : nullptr;
        if (!stated) {
            cells.resize(details.headings.size());
            continue;
        }
        for (const ServiceColumn& column : kServiceColumns) {
            cells.push_back(column.value(*stated));
        }
    }
}

DetailCell serviceTimeCell(std::int64_t unixSeconds) {
    const std::optional<std::chrono::local_seconds> time = serviceTime(unixSeconds);
    if (!time) {
        return {};
    }
    const auto day = std::chrono::floor<std::chrono::days>(*time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss<std::chrono::seconds> clock(*time - day);
    return DetailCell{
        calendarText(*time, "%Y-%m-%d %H:%M:%S"),
        DetailDate{
            static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count()), DetailDate::Precision::Second}};
}
