#include "members/MemberFacts.h"

#include <cstdio>
#include <ctime>

#include "platform/LocalTime.h"

std::string roleText(MemberRole role) {
    switch (role) {
        case MemberRole::Owner:
            return std::string(kOwnerRole);
        case MemberRole::Admin:
            return std::string(kAdminRole);
        case MemberRole::Member:
            return std::string(kMemberRole);
        case MemberRole::Unknown:
            break;
    }
    return {};
}

std::string genderText(MemberGender gender) {
    switch (gender) {
        case MemberGender::Male:
            return "男";
        case MemberGender::Female:
            return "女";
        case MemberGender::Unknown:
            break;
    }
    return "未知";
}

std::optional<DetailDate> serviceTime(std::int64_t unixSeconds) {
    if (unixSeconds <= 0) {
        return std::nullopt;
    }
    const std::tm local = localTime(static_cast<std::time_t>(unixSeconds));
    if (local.tm_mday == 0) {
        return std::nullopt;  // beyond the years the system can tell
    }
    return DetailDate{local.tm_year + 1900,
                      local.tm_mon + 1,
                      local.tm_mday,
                      local.tm_hour,
                      local.tm_min,
                      local.tm_sec,
                      DetailDate::Precision::Second};
}

DetailCell serviceTimeCell(std::int64_t unixSeconds) {
    const std::optional<DetailDate> time = serviceTime(unixSeconds);
    if (!time) {
        return {};
    }
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->year, time->month,
                  time->day, time->hour, time->minute, time->second);
    return DetailCell{text, time};
}

FactsByNumber::FactsByNumber(const std::vector<MemberFacts>& facts) {
    index_.reserve(facts.size());
    for (const MemberFacts& member : facts) {
        // emplace keeps the first member of a number.
        index_.emplace(member.number, &member);
    }
}

const MemberFacts* FactsByNumber::find(std::string_view number) const {
    const auto found = index_.find(number);
    return found != index_.end() ? found->second : nullptr;
}
