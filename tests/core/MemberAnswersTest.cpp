#include "page/MemberAnswers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ServiceAnswer members(std::string group, int first, int last, int errorCode, int returned,
                      std::optional<int> count = std::nullopt) {
    ServiceAnswer answer;
    answer.group = std::move(group);
    answer.first = first;
    answer.last = last;
    answer.errorCode = errorCode;
    answer.returned = returned;
    answer.count = count;
    return answer;
}

ServiceAnswer asked(std::string group, int first, int last) {
    ServiceAnswer request = members(std::move(group), first, last, 0, 0);
    request.errorCode.reset();
    request.answered = false;
    return request;
}

// An answer that was no JSON of the service's, with this HTTP status: an error page, a login page.
ServiceAnswer page(std::string group, int first, int last, int status) {
    ServiceAnswer answer = members(std::move(group), first, last, 0, 0);
    answer.errorCode.reset();
    answer.httpStatus = status;
    return answer;
}

ServiceAnswer withStatus(ServiceAnswer answer, int status) {
    answer.httpStatus = status;
    return answer;
}

ServiceAnswer groupList(int errorCode) {
    ServiceAnswer answer;
    answer.list = ServiceAnswer::List::Groups;
    answer.errorCode = errorCode;
    return answer;
}

}  // namespace

// Each case is the page's answers in the order they came, and what they say of group "100".
TEST(MemberAnswers, ALoadIsTheGroupsOwnAnswersSinceItsFirstMember) {
    const ServiceAnswer noJson = [] {
        ServiceAnswer answer = members("100", 21, 41, 0, 0);
        answer.errorCode.reset();
        return answer;
    }();
    const struct {
        const char* what;
        std::vector<ServiceAnswer> answers;
        std::optional<int> count;
        int loaded;
        bool complete;
        std::optional<Refusal::Kind> refusal;
    } cases[] = {
        {"no answer yet", {}, std::nullopt, 0, false, std::nullopt},
        {"first answer", {members("100", 0, 20, 0, 21, 50)}, 50, 21, false, std::nullopt},
        {"covered the count",
         {members("100", 0, 20, 0, 21, 42), members("100", 21, 41, 0, 21, 42)},
         42,
         42,
         true,
         std::nullopt},
        {"a short answer ends the list whatever the count",
         {members("100", 0, 20, 0, 21, 60), members("100", 21, 41, 0, 9, 60)},
         60,
         30,
         true,
         std::nullopt},
        {"the same members asked twice are counted once",
         {members("100", 0, 20, 0, 21, 50), members("100", 0, 20, 0, 21, 50),
          members("100", 21, 41, 0, 21, 50)},
         50,
         42,
         false,
         std::nullopt},
        {"another group's count is never this group's",
         {members("200", 0, 20, 0, 9, 9)},
         std::nullopt,
         0,
         false,
         std::nullopt},
        {"the page left the group: its old load no longer counts",
         {members("100", 0, 20, 0, 21, 42), members("100", 21, 41, 0, 21, 42),
          members("200", 0, 20, 0, 9, 9)},
         std::nullopt,
         0,
         false,
         std::nullopt},
        {"a late answer for the group shown before is no part of the load",
         {members("200", 0, 20, 0, 21, 300), members("100", 0, 20, 0, 21, 30),
          members("200", 21, 41, 0, 21, 300)},
         30,
         21,
         false,
         std::nullopt},
        {"opened again: the load begins anew",
         {members("100", 0, 20, 0, 21, 42), members("100", 21, 41, 0, 21, 42),
          members("100", 0, 20, 0, 21, 43)},
         43,
         21,
         false,
         std::nullopt},
        {"admins only",
         {members("100", 0, 20, 7, 0)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::NotAdmin},
        {"login ran out part of the way",
         {members("100", 0, 20, 0, 21, 300), members("100", 21, 41, 1, 0)},
         300,
         21,
         false,
         Refusal::Kind::LoginExpired},
        {"ec 4 is a lost login too",
         {members("100", 0, 20, 0, 21, 300), members("100", 21, 41, 4, 0)},
         300,
         21,
         false,
         Refusal::Kind::LoginExpired},
        {"a lost login found by the group list counts for every group",
         {members("100", 0, 20, 0, 21, 300), groupList(1)},
         300,
         21,
         false,
         Refusal::Kind::LoginExpired},
        {"another group's other refusal does not",
         {members("100", 0, 20, 0, 21, 300), members("200", 21, 41, 7, 0)},
         300,
         21,
         false,
         std::nullopt},
        {"any other code",
         {members("100", 0, 20, 0, 21, 300), members("100", 21, 41, 12, 0)},
         300,
         21,
         false,
         Refusal::Kind::Other},
        {"a request that failed on its way is left out",
         {members("100", 0, 20, 0, 21, 300), noJson},
         300,
         21,
         false,
         std::nullopt},
        {"asked again: the earlier load and its refusal are over while the answer is on its way",
         {members("100", 0, 20, 7, 0), asked("100", 0, 20)},
         std::nullopt,
         0,
         false,
         std::nullopt},
        {"a request on its way is no answer",
         {asked("100", 0, 20), members("100", 0, 20, 0, 21, 42), asked("100", 21, 41)},
         42,
         21,
         false,
         std::nullopt},
        {"a late answer for the first members of the group asked for before is no part of it",
         {asked("200", 0, 20), asked("100", 0, 20), members("100", 0, 20, 0, 21, 21),
          members("200", 0, 20, 0, 21, 300)},
         21,
         21,
         true,
         std::nullopt},
        {"the group asked for again after another: its own late first answer does not end it",
         {asked("100", 0, 20), asked("200", 0, 20), asked("100", 0, 20),
          members("200", 0, 20, 0, 21, 300), members("100", 0, 20, 0, 21, 21),
          members("100", 0, 20, 0, 21, 21)},
         21,
         21,
         true,
         std::nullopt},
        {"another group asked for: the page has left the group",
         {members("100", 0, 20, 0, 21, 21), asked("200", 0, 20)},
         std::nullopt,
         0,
         false,
         std::nullopt},
        {"an error page in place of the first members",
         {page("100", 0, 20, 403)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::ServiceError},
        {"an error page part of the way",
         {members("100", 0, 20, 0, 21, 300), page("100", 21, 41, 502)},
         300,
         21,
         false,
         Refusal::Kind::ServiceError},
        {"an error status whatever its JSON says",
         {withStatus(members("100", 0, 20, 0, 21, 300), 500)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::ServiceError},
        {"an error status with a code of the service's: the code says why",
         {withStatus(members("100", 0, 20, 7, 0), 403)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::NotAdmin},
        {"a login page in place of the list",
         {page("100", 0, 20, 200)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::Unreadable},
        {"ec 0 and a count, but no member where the first were asked for",
         {members("100", 0, 20, 0, 0, 150)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::CountWithoutMembers},
        {"ec 0 and neither a count nor a member",
         {members("100", 0, 20, 0, 0)},
         std::nullopt,
         0,
         false,
         Refusal::Kind::NoMembers},
        {"the last members' short answer before the first members' answer: a gap remains",
         {asked("100", 0, 20), asked("100", 21, 41), members("100", 21, 41, 0, 9, 30)},
         30,
         9,
         false,
         std::nullopt},
        {"... which the first members' answer closes",
         {asked("100", 0, 20), asked("100", 21, 41), members("100", 21, 41, 0, 9, 30),
          members("100", 0, 20, 0, 21, 30)},
         30,
         30,
         true,
         std::nullopt},
        {"members with a count of 0: no count, and no end of the list",
         {members("100", 0, 20, 0, 21, 0)},
         std::nullopt,
         21,
         false,
         std::nullopt},
        {"members beyond a gap do not make up the count",
         {members("100", 0, 20, 0, 21, 42), members("100", 30, 50, 0, 21, 42)},
         42,
         42,
         false,
         std::nullopt},
        {"a refusal before the load began is over",
         {groupList(1), members("100", 0, 20, 0, 21, 21)},
         21,
         21,
         true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemberAnswers answers;
        for (const ServiceAnswer& answer : c.answers) {
            answers.add(answer);
        }
        const GroupLoad load = answers.load("100");
        EXPECT_EQ(load.count, c.count);
        EXPECT_EQ(load.loaded, c.loaded);
        EXPECT_EQ(load.complete, c.complete);
        EXPECT_EQ(load.refusal ? std::optional(load.refusal->kind) : std::nullopt, c.refusal);
    }
}

// Whether a request of the load is still on its way: each answer, whatever its shape, answers the
// request for the same members sent before it.
TEST(MemberAnswers, TellsWhetherARequestOfTheLoadAwaitsItsAnswer) {
    const ServiceAnswer failed = [] {
        ServiceAnswer answer = members("100", 0, 20, 0, 0);
        answer.errorCode.reset();
        return answer;
    }();
    const struct {
        const char* what;
        std::vector<ServiceAnswer> answers;
        bool awaiting;
    } cases[] = {
        {"nothing heard", {}, false},
        {"the first members asked for", {asked("100", 0, 20)}, true},
        {"... and answered", {asked("100", 0, 20), members("100", 0, 20, 0, 21, 42)}, false},
        {"... with an error page", {asked("100", 0, 20), page("100", 0, 20, 502)}, false},
        {"... or failed on their way", {asked("100", 0, 20), failed}, false},
        {"the next members asked for",
         {asked("100", 0, 20), members("100", 0, 20, 0, 21, 42), asked("100", 21, 41)},
         true},
        {"an answer for other members answers nothing",
         {asked("100", 0, 20), asked("100", 21, 41), members("100", 21, 41, 0, 21, 42)},
         true},
        {"another group asked for: the page has left the group",
         {asked("100", 0, 20), asked("200", 0, 20)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemberAnswers answers;
        for (const ServiceAnswer& answer : c.answers) {
            answers.add(answer);
        }
        EXPECT_EQ(answers.load("100").awaiting, c.awaiting);
    }
}

// The page was loaded again: the old document's complete load is gone with it, the new one's
// count comes with its own first answer, and the old one's late answers are no part of it.
TEST(MemberAnswers, ANewDocumentStartsAfresh) {
    MemberAnswers answers;
    ServiceAnswer old = members("100", 0, 20, 0, 21, 21);
    old.document = "first";
    answers.add(old);
    ASSERT_TRUE(answers.load("100").complete);
    ServiceAnswer groupsAsked = groupList(0);
    groupsAsked.answered = false;
    groupsAsked.errorCode.reset();
    groupsAsked.document = "second";
    answers.add(groupsAsked);
    EXPECT_FALSE(answers.load("100").complete);
    EXPECT_FALSE(answers.load("100").count);

    // The new document loads the group; a late answer of the old one changes nothing of it.
    ServiceAnswer fresh = members("100", 0, 20, 0, 21, 21);
    fresh.document = "second";
    answers.add(fresh);
    ServiceAnswer late = members("200", 0, 20, 0, 9, 9);
    late.document = "first";
    answers.add(late);
    EXPECT_TRUE(answers.load("100").complete);
    EXPECT_EQ(answers.load("100").count, 21);
}

TEST(MemberAnswers, APageThatNeverAsksTheServiceIsReadByItsTexts) {
    MemberAnswers answers;
    answers.add(groupList(0));
    EXPECT_FALSE(answers.heard());
    answers.add(members("200", 0, 20, 0, 9, 9));
    EXPECT_TRUE(answers.heard());
}

namespace {

// The answer, stating members by these numbers.
ServiceAnswer stating(ServiceAnswer answer, std::vector<std::string> numbers) {
    answer.members.emplace();
    for (std::string& number : numbers) {
        answer.members->push_back(MemberFacts{.number = std::move(number)});
    }
    return answer;
}

std::optional<std::vector<std::string>> numbersOf(
    const std::optional<std::vector<MemberFacts>>& members) {
    if (!members) {
        return std::nullopt;
    }
    std::vector<std::string> numbers;
    for (const MemberFacts& member : *members) {
        numbers.push_back(member.number);
    }
    return numbers;
}

}  // namespace

// The members a load stated are those of the answers that count for the load, by the rules of
// the counts above.
TEST(MemberAnswers, TheMembersOfALoadAreThoseOfTheAnswersThatCountForIt) {
    using Numbers = std::vector<std::string>;
    const struct {
        const char* what;
        std::vector<ServiceAnswer> answers;
        std::optional<Numbers> members;
    } cases[] = {
        {"no answer yet", {}, Numbers{}},
        {"in the order the answers came, a number asked for twice given twice",
         {stating(members("100", 0, 1, 0, 2, 4), {"1", "2"}),
          stating(members("100", 2, 3, 0, 2, 4), {"3", "1"})},
         Numbers{"1", "2", "3", "1"}},
        {"an earlier load of the group is over",
         {stating(members("100", 0, 1, 0, 2, 2), {"1", "2"}), asked("100", 0, 1),
          stating(members("100", 0, 1, 0, 2, 2), {"1", "9"})},
         Numbers{"1", "9"}},
        {"a late answer for the group left behind brings none of its members",
         {asked("200", 0, 1), asked("100", 0, 1), stating(members("100", 0, 1, 0, 1, 1), {"1"}),
          stating(members("200", 0, 1, 0, 2, 300), {"7", "8"})},
         Numbers{"1"}},
        {"a refusal brings nobody and leaves those before",
         {stating(members("100", 0, 1, 0, 2, 30), {"1", "2"}),
          stating(members("100", 2, 3, 1, 0), {})},
         Numbers{"1", "2"}},
        {"an answer that told only how many came: nobody is known",
         {stating(members("100", 0, 1, 0, 2, 4), {"1", "2"}), members("100", 2, 3, 0, 2, 4)},
         std::nullopt},
        {"the page has left the group", {stating(members("200", 0, 1, 0, 1, 1), {"5"})}, Numbers{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemberAnswers answers;
        for (const ServiceAnswer& answer : c.answers) {
            answers.add(answer);
        }
        EXPECT_EQ(numbersOf(answers.members("100")), c.members);
    }
}

// A batch loads group after group in one document: only the group being loaded keeps its
// members, so that the memory held is that of one group, however many came before.
TEST(MemberAnswers, OnlyTheLatestLoadKeepsItsMembers) {
    MemberAnswers answers;
    const auto numbers = [](int from, int count) {
        std::vector<std::string> list;
        list.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            list.push_back(std::to_string(from + i));
        }
        return list;
    };
    for (const std::string group : {"100", "200", "300"}) {
        answers.add(asked(group, 0, 40));
        answers.add(stating(members(group, 0, 40, 0, 41, 60), numbers(1000, 41)));
        answers.add(asked(group, 41, 81));
        answers.add(stating(members(group, 41, 81, 0, 19, 60), numbers(2000, 19)));
        EXPECT_EQ(answers.members(group)->size(), 60u);
        EXPECT_EQ(answers.membersHeld(), 60u) << group;
    }
    EXPECT_EQ(answers.members("100")->size(), 0u);
}
