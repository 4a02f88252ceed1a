#include "page/MemberAnswers.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kNotLoggedIn = 1;
constexpr int kLoginExpired = 4;
constexpr int kAdminsOnly = 7;

bool beginsLoad(const ServiceAnswer& answer) {
    return answer.list == ServiceAnswer::List::Members && answer.first.value_or(-1) == 0;
}

bool losesLogin(const ServiceAnswer& answer) {
    const auto refusal = answer.errorCode ? refusalFor(*answer.errorCode) : std::nullopt;
    return refusal && refusal->kind == Refusal::Kind::LoginExpired;
}

// Members counted once per range, however often the page asked for the same members.
int membersCovered(std::vector<std::pair<int, int>> ranges) {
    std::sort(ranges.begin(), ranges.end());
    int covered = 0;
    int reached = 0;
    for (const auto& [from, to] : ranges) {
        const int start = std::max(from, reached);
        if (to > start) {
            covered += to - start;
            reached = to;
        }
    }
    return covered;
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

std::vector<const ServiceAnswer*> MemberAnswers::loadAnswers(const std::string& groupNumber) const {
    std::vector<const ServiceAnswer*> counted;
    // The group's latest load is the page's latest, if that one is the group's: one for another
    // group means the page has left the group since.
    const std::optional<std::size_t> begun = latestLoadBegun();
    if (!begun || answers_[*begun].group != groupNumber) {
        return counted;
    }
    for (std::size_t i = *begun; i < answers_.size(); ++i) {
        const ServiceAnswer& answer = answers_[i];
        const bool ours =
            answer.list == ServiceAnswer::List::Members && answer.group == groupNumber;
        if (!answer.answered || (!ours && !losesLogin(answer))) {
            continue;
        }
        if (!answer.errorCode) {
            continue;  // no JSON: the page's request failed on its way, which it may try again
        }
        counted.push_back(&answer);
    }
    return counted;
}

GroupLoad MemberAnswers::load(const std::string& groupNumber) const {
    GroupLoad load;
    std::vector<std::pair<int, int>> ranges;
    bool shortAnswer = false;
    for (const ServiceAnswer* counted : loadAnswers(groupNumber)) {
        const ServiceAnswer& answer = *counted;
        ++load.answers;
        if (const auto refusal = refusalFor(*answer.errorCode, answer.errorText)) {
            load.refusal = refusal;
            continue;
        }
        const int first = answer.first.value_or(0);
        if (first == 0 && answer.returned == 0 && answer.count.value_or(0) == 0) {
            load.refusal = Refusal{Refusal::Kind::NoMembers, 0, answer.errorText};
            continue;
        }
        if (answer.count) {
            load.count = answer.count;
        }
        ranges.emplace_back(first, first + answer.returned);
        if (answer.last && answer.returned < *answer.last - first + 1) {
            shortAnswer = true;
        }
    }
    load.loaded = membersCovered(std::move(ranges));
    load.complete = !load.refusal && (shortAnswer || (load.count && load.loaded >= *load.count));
    return load;
}

std::optional<std::vector<MemberFacts>> MemberAnswers::members(
    const std::string& groupNumber) const {
    std::vector<MemberFacts> members;
    for (const ServiceAnswer* answer : loadAnswers(groupNumber)) {
        if (answer->list != ServiceAnswer::List::Members || *answer->errorCode != 0) {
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
