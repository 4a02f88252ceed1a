#include "page/MemberAnswers.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kNotLoggedIn = 1;
constexpr int kLoginExpired = 4;
constexpr int kAdminsOnly = 7;
constexpr int kFirstHttpError = 400;

bool beginsLoad(const ServiceAnswer& answer) {
    return answer.list == ServiceAnswer::List::Members && answer.first.value_or(-1) == 0;
}

bool losesLogin(const ServiceAnswer& answer) {
    const auto refusal = answer.errorCode ? refusalFor(*answer.errorCode) : std::nullopt;
    return refusal && refusal->kind == Refusal::Kind::LoginExpired;
}

// An answer came, in whatever shape; a request that failed on its way brought none.
bool came(const ServiceAnswer& answer) {
    return answer.errorCode || answer.httpStatus;
}

using Range = std::pair<int, int>;  // from the first member to one past the last

// Members counted once per range, however often the page asked for the same members.
int membersCovered(const std::vector<Range>& sorted) {
    int covered = 0;
    int reached = 0;
    for (const auto& [from, to] : sorted) {
        const int start = std::max(from, reached);
        if (to > start) {
            covered += to - start;
            reached = to;
        }
    }
    return covered;
}

// How far the ranges reach from the first member on without a gap: answers may come in another
// order than the page asked for them.
int reachedWithoutGap(const std::vector<Range>& sorted) {
    int reached = 0;
    for (const auto& [from, to] : sorted) {
        if (from > reached) {
            break;
        }
        reached = std::max(reached, to);
    }
    return reached;
}

}  // namespace

std::optional<Refusal> refusalFor(int errorCode, std::string errorText) {
    if (errorCode == 0) {
        return std::nullopt;
    }
    Refusal refusal{Refusal::Kind::Other, errorCode, std::move(errorText)};
    if (errorCode == kNotLoggedIn || errorCode == kLoginExpired) {
        refusal.kind = Refusal::Kind::LoginExpired;
    } else if (errorCode == kAdminsOnly) {
        refusal.kind = Refusal::Kind::NotAdmin;
    }
    return refusal;
}

std::optional<Refusal> refusalOf(const ServiceAnswer& answer) {
    const int status = answer.httpStatus.value_or(0);
    const bool httpError = status >= kFirstHttpError;
    std::optional<Refusal> refusal;
    if (answer.errorCode) {
        refusal = refusalFor(*answer.errorCode, answer.errorText);
        // The page takes an error status for an error, whatever the text that came with it.
        if (!refusal && httpError) {
            refusal = Refusal{Refusal::Kind::ServiceError, 0, answer.errorText};
        }
    } else if (answer.httpStatus) {
        refusal =
            Refusal{httpError ? Refusal::Kind::ServiceError : Refusal::Kind::Unreadable, 0, {}};
    }
    if (refusal) {
        refusal->httpStatus = status;
    }
    return refusal;
}

void MemberAnswers::add(const ServiceAnswer& answer) {
    if (!answer.document.empty() && answer.document != document_) {
        if (std::find(documentsLeft_.begin(), documentsLeft_.end(), answer.document) !=
            documentsLeft_.end()) {
            return;  // the page has been loaded again since, and the answer went with its document
        }
        if (!document_.empty()) {
            documentsLeft_.push_back(document_);
        }
        answers_.clear();
        membersFrom_ = 0;
        document_ = answer.document;
    }
    if (answer.list == ServiceAnswer::List::Members) {
        heardMembers_ = true;
    }
    answers_.push_back(answer);
    if (beginsLoad(answer)) {
        if (const std::optional<std::size_t> begun = latestLoadBegun()) {
            dropMembersBefore(*begun);
        }
    }
}

// Where a load begins never moves back, so the answers before it count for no load again.
void MemberAnswers::dropMembersBefore(std::size_t begun) {
    for (; membersFrom_ < begun; ++membersFrom_) {
        std::optional<std::vector<MemberFacts>>& members = answers_[membersFrom_].members;
        if (members) {
            members->clear();
            members->shrink_to_fit();
        }
    }
}

// Where the page last began to load a group: its request for the first member. The answer to
// that request marks it only where the request went unheard; a heard one may answer late, after
// the page has asked for another group, and so says nothing of where the page is now.
std::optional<std::size_t> MemberAnswers::latestLoadBegun() const {
    std::optional<std::size_t> latest;
    std::vector<std::string> firstMembersAsked;
    for (std::size_t i = 0; i < answers_.size(); ++i) {
        const ServiceAnswer& answer = answers_[i];
        if (!beginsLoad(answer)) {
            continue;
        }
        if (!answer.answered) {
            latest = i;
            firstMembersAsked.push_back(answer.group);
        } else if (std::find(firstMembersAsked.begin(), firstMembersAsked.end(), answer.group) ==
                   firstMembersAsked.end()) {
            latest = i;
        }
    }
    return latest;
}

// The group's latest load is the page's latest, if that one is the group's: one for another group
// means the page has left the group since.
std::optional<std::size_t> MemberAnswers::loadBegun(const std::string& groupNumber) const {
    const std::optional<std::size_t> begun = latestLoadBegun();
    if (!begun || answers_[*begun].group != groupNumber) {
        return std::nullopt;
    }
    return begun;
}

std::vector<const ServiceAnswer*> MemberAnswers::loadAnswers(const std::string& groupNumber) const {
    std::vector<const ServiceAnswer*> counted;
    const std::optional<std::size_t> begun = loadBegun(groupNumber);
    if (!begun) {
        return counted;
    }
    for (std::size_t i = *begun; i < answers_.size(); ++i) {
        const ServiceAnswer& answer = answers_[i];
        const bool ours =
            answer.list == ServiceAnswer::List::Members && answer.group == groupNumber;
        if (!answer.answered || (!ours && !losesLogin(answer))) {
            continue;
        }
        if (!came(answer)) {
            continue;  // the page's request failed on its way, which it may send again
        }
        counted.push_back(&answer);
    }
    return counted;
}

// Whether a request of the group's load has been sent and nothing has come back for it yet: each
// answer, in whatever shape, answers the request for the same members sent before it.
bool MemberAnswers::awaiting(const std::string& groupNumber) const {
    const std::optional<std::size_t> begun = loadBegun(groupNumber);
    if (!begun) {
        return false;
    }
    std::vector<std::pair<std::optional<int>, std::optional<int>>> sent;
    for (std::size_t i = *begun; i < answers_.size(); ++i) {
        const ServiceAnswer& answer = answers_[i];
        if (answer.list != ServiceAnswer::List::Members || answer.group != groupNumber) {
            continue;
        }
        const auto range = std::pair(answer.first, answer.last);
        if (!answer.answered) {
            sent.push_back(range);
        } else if (const auto asked = std::find(sent.begin(), sent.end(), range);
                   asked != sent.end()) {
            sent.erase(asked);
        }
    }
    return !sent.empty();
}

GroupLoad MemberAnswers::load(const std::string& groupNumber) const {
    GroupLoad load;
    std::vector<Range> ranges;
    // Where answers that brought fewer members than asked begin.
    std::vector<int> shortFrom;
    for (const ServiceAnswer* counted : loadAnswers(groupNumber)) {
        const ServiceAnswer& answer = *counted;
        ++load.answers;
        if (auto refusal = refusalOf(answer)) {
            load.refusal = std::move(refusal);
            continue;
        }
        const int first = answer.first.value_or(0);
        if (first == 0 && answer.returned == 0) {
            // No group is empty, so the first members asked for are never none.
            const bool hasCount = answer.count.value_or(0) > 0;
            load.refusal =
                Refusal{hasCount ? Refusal::Kind::CountWithoutMembers : Refusal::Kind::NoMembers, 0,
                        answer.errorText, answer.httpStatus.value_or(0)};
            continue;
        }
        // A count of 0 or less is none: a group holds its owner at least.
        if (answer.count > 0) {
            load.count = answer.count;
        }
        ranges.emplace_back(first, first + answer.returned);
        if (answer.last && answer.returned < *answer.last - first + 1) {
            shortFrom.push_back(first);
        }
    }
    std::sort(ranges.begin(), ranges.end());
    load.loaded = membersCovered(ranges);
    const int reached = reachedWithoutGap(ranges);
    const bool listEnded = std::any_of(shortFrom.begin(), shortFrom.end(),
                                       [reached](int from) { return from <= reached; });
    load.complete = !load.refusal && (listEnded || (load.count && reached >= *load.count));
    load.awaiting = awaiting(groupNumber);
    return load;
}

std::optional<std::vector<MemberFacts>> MemberAnswers::members(
    const std::string& groupNumber) const {
    std::vector<MemberFacts> members;
    for (const ServiceAnswer* answer : loadAnswers(groupNumber)) {
        if (answer->list != ServiceAnswer::List::Members || refusalOf(*answer)) {
            continue;  // a refusal, or a lost login found by another request, brings nobody
        }
        if (!answer->members) {
            return std::nullopt;
        }
        members.insert(members.end(), answer->members->begin(), answer->members->end());
    }
    return members;
}

std::size_t MemberAnswers::membersHeld() const {
    std::size_t held = 0;
    for (const ServiceAnswer& answer : answers_) {
        held += answer.members ? answer.members->size() : 0;
    }
    return held;
}
