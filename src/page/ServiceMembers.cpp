#include "page/ServiceMembers.h"

#include <array>
#include <unordered_set>
#include <utility>

#include "page/MemberColumns.h"
#include "platform/Utf8Text.h"

namespace {

constexpr std::int64_t kOwner = 0;
constexpr std::int64_t kAdmin = 1;
constexpr std::int64_t kMember = 2;
constexpr std::int64_t kMale = 0;
constexpr std::int64_t kFemale = 1;

// The longest reference taken: "&#x10FFFF;" and the names below fit.
constexpr std::size_t kLongestReference = 10;

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamedReferences = {{
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
    {"nbsp", " "},
}};

// The code point of a numeric reference's digits ("39" or "x27"), or nothing.
std::optional<char32_t> numericReference(std::string_view digits) {
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) {
            return std::nullopt;
        }
    }
    // No NUL and no surrogate: neither is a character of a name.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return value;
}

MemberRole roleOf(std::optional<std::int64_t> role) {
    if (role == kOwner) {
        return MemberRole::Owner;
    }
    if (role == kAdmin) {
        return MemberRole::Admin;
    }
    if (role == kMember) {
        return MemberRole::Member;
    }
    return MemberRole::Unknown;
}

MemberGender genderOf(std::optional<std::int64_t> gender) {
    if (gender == kMale) {
        return MemberGender::Male;
    }
    if (gender == kFemale) {
        return MemberGender::Female;
    }
    return MemberGender::Unknown;
}

std::int64_t timeOf(std::optional<std::int64_t> seconds) {
    return seconds && *seconds > 0 ? *seconds : 0;
}

// A count the service gives as a whole number that an int holds, or nothing.
std::optional<int> countOf(std::optional<std::int64_t> value) {
    if (!value || *value < 0 || *value > 0x7FFFFFFF) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

}  // namespace

std::string htmlUnescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) {
            break;
        }
        out.append(text.substr(at, amp - at));
        const std::size_t end = text.find(';', amp + 1);
        const std::string_view name =
            end == std::string_view::npos || end - amp - 1 > kLongestReference
                ? std::string_view()
                : text.substr(amp + 1, end - amp - 1);
        bool replaced = false;
        if (!name.empty() && name[0] == '#') {
            if (const auto c = numericReference(name.substr(1))) {
                appendUtf8(out, *c);
                replaced = true;
            }
        } else {
            for (const auto& [reference, character] : kNamedReferences) {
                if (name == reference) {
                    out.append(character);
                    replaced = true;
                    break;
                }
            }
        }
        if (replaced) {
            at = end + 1;
        } else {
            out.push_back('&');
            at = amp + 1;
        }
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

MemberFacts memberFacts(const ServiceMemberFields& fields) {
    MemberFacts facts;
    facts.number = fields.uin;
    facts.role = roleOf(fields.role);
    facts.nick = htmlUnescaped(fields.nick);
    facts.card = htmlUnescaped(fields.card);
    facts.gender = genderOf(fields.gender);
    facts.qage = countOf(fields.qage);
    facts.joinTime = timeOf(fields.joinTime);
    facts.lastSpeakTime = timeOf(fields.lastSpeakTime);
    facts.level = countOf(fields.level);
    facts.points = countOf(fields.points);
    facts.flag = fields.flag.value_or(0);
    return facts;
}

MembersAgreement compareWithAnswers(const MemberSnapshot& table,
                                    const std::vector<MemberFacts>& answered) {
    std::unordered_set<std::string_view> inTable;
    inTable.reserve(table.size());
    for (const SnapshotMember& member : table) {
        if (!member.number.empty()) {
            inTable.insert(member.number);
        }
    }
    std::unordered_set<std::string_view> inAnswers;
    inAnswers.reserve(answered.size());
    MembersAgreement agreement;
    for (const MemberFacts& member : answered) {
        if (inAnswers.insert(member.number).second && !inTable.contains(member.number)) {
            ++agreement.onlyInAnswers;
        }
    }
    for (const std::string_view number : inTable) {
        if (!inAnswers.contains(number)) {
            ++agreement.onlyInTable;
        }
    }
    return agreement;
}

void takeRoles(MemberSnapshot& members, const std::vector<MemberFacts>& answered) {
    const FactsByNumber facts(answered);
    for (SnapshotMember& member : members) {
        if (const MemberFacts* stated = facts.find(member.number)) {
            if (std::string role = roleText(stated->role); !role.empty()) {
                member.role = std::move(role);
            }
        }
    }
}
