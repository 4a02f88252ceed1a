#include "members/MemberFacts.h"

#include <ctime>

#include "platform/CalendarText.h"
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

std::optional<std::chrono::local_seconds> serviceTime(std::int64_t unixSeconds) {
    if (unixSeconds <= 0) {
        return std::nullopt;
    }
    const std::tm local = localTime(static_cast<std::time_t>(unixSeconds));
    if (local.tm_mday == 0) {
        return std::nullopt;
    }
    return localSeconds(local);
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
