#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "members/MemberFacts.h"
#include "members/MemberSnapshot.h"
#include "members/MemberTable.h"

// One member of a "search_group_members" answer, its fields as the service sent them. A field the
// answer did not hold, or held as no whole number, is absent.
struct ServiceMemberFields {
    std::string uin;  // the member's number, whether sent as a number or as a text
    std::optional<std::int64_t> role;
    std::string nick;  // escaped for HTML, as the service sends names to the page
    std::string card;
    std::optional<std::int64_t> gender;  // "g"
    std::optional<std::int64_t> qage;
    std::optional<std::int64_t> joinTime;       // "join_time"
    std::optional<std::int64_t> lastSpeakTime;  // "last_speak_time"
    std::optional<std::int64_t> level;          // "lv.level"
    std::optional<std::int64_t> points;         // "lv.point"
    std::optional<std::int64_t> flag;
};

// What the service's fields state: role 0 is the owner, 1 an admin, 2 a member and any other a
// role the program does not know; "g" 0 is male, 1 female and anything else unknown; a time of 0
// or less, or none, is no time (before May 2012 for a join, never for a last message). Names lose
// the HTML escapes the page undoes when it shows them, a "&nbsp;" becoming a plain space.
MemberFacts memberFacts(const ServiceMemberFields& fields);

// The text an HTML-escaped name stands for: the named references "&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;" and "&nbsp;" (as a plain space) and numeric ones such as "&#39;" and
// "&#x27;"; anything else, a lone "&" among it, stays as it is.
std::string htmlUnescaped(std::string_view text);

// How the members of the page's table and those the answers stated differ, by number: members in
// the table that no answer stated, and members an answer stated that the table does not hold. A
// number given twice, in the table or in the answers, is one member.
struct MembersAgreement {
    int onlyInTable = 0;
    int onlyInAnswers = 0;
    bool agree() const { return onlyInTable == 0 && onlyInAnswers == 0; }
    bool operator==(const MembersAgreement&) const = default;
};
MembersAgreement compareWithAnswers(const MemberSnapshot& table,
                                    const std::vector<MemberFacts>& answered);

// Gives each member of the snapshot the role the answers stated for its number; a member they did
// not state keeps the role it has.
void takeRoles(MemberSnapshot& members, const std::vector<MemberFacts>& answered);
