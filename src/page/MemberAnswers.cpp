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

std::string refusalMessage(const Refusal& refusal) {
    switch (refusal.kind) {
        case Refusal::Kind::LoginExpired:
            return "登录已过期，请在页面上重新登录后再提取。";
        case Refusal::Kind::NotAdmin:
            return "只有群主和管理员能查看本群成员，本账号不能提取这个群。";
        case Refusal::Kind::Other:
            break;
    }
    return "服务器拒绝了读取（ec=" + std::to_string(refusal.errorCode) + "）";
}

void MemberAnswers::add(const ServiceAnswer& answer) {
    if (!answer.document.empty() && answer.document != document_) {
        answers_.clear();
        document_ = answer.document;
    }
    if (answer.list == ServiceAnswer::List::Members) {
        heardMembers_ = true;
    }
    answers_.push_back(answer);
}

GroupLoad MemberAnswers::load(const std::string& groupNumber) const {
    GroupLoad load;
    // The group's latest load begins at the latest answer from a first member, if that one is
    // the group's: one for another group means the page has left the group since.
    std::size_t begin = answers_.size();
    for (std::size_t i = answers_.size(); i-- > 0;) {
        if (beginsLoad(answers_[i])) {
            if (answers_[i].group == groupNumber) {
                begin = i;
            }
            break;
        }
    }
    if (begin == answers_.size()) {
        return load;
    }
    std::vector<std::pair<int, int>> ranges;
    bool shortAnswer = false;
    for (std::size_t i = begin; i < answers_.size(); ++i) {
        const ServiceAnswer& answer = answers_[i];
        const bool ours =
            answer.list == ServiceAnswer::List::Members && answer.group == groupNumber;
        if (!answer.answered || (!ours && !losesLogin(answer))) {
            continue;
        }
        if (!answer.errorCode) {
            continue;  // no JSON: the page's request failed on its way, which it may try again
        }
        ++load.answers;
        if (const auto refusal = refusalFor(*answer.errorCode, answer.errorText)) {
            load.refusal = refusal;
            continue;
        }
        if (answer.count) {
            load.count = answer.count;
        }
        const int first = answer.first.value_or(0);
        ranges.emplace_back(first, first + answer.returned);
        if (answer.last && answer.returned < *answer.last - first + 1) {
            shortAnswer = true;
        }
    }
    load.loaded = membersCovered(std::move(ranges));
    load.complete = !load.refusal && (shortAnswer || (load.count && load.loaded >= *load.count));
    return load;
}
