// The members as the service's answers state them: what their fields mean.
#include "page/ServiceMembers.h"

#include <gtest/gtest.h>

#include "core/LocalMoment.h"

TEST(ServiceMembers, WhatEachFieldStates) {
    const std::int64_t joined = localMoment(2023, 1, 5, 14, 22, 10);
    const struct {
        const char* what;
        ServiceMemberFields fields;
        MemberFacts facts;
    } cases[] = {
        {"the owner who joined and spoke, every count given",
         {"10001", 0, "张三", "三哥", 0, 12, joined, joined + 60, 5, 1300, 1},
         {"10001", MemberRole::Owner, "张三", "三哥", MemberGender::Male, 12, joined, joined + 60,
          5, 1300, 1}},
        {"an admin, a woman",
         {"10002", 1, "李四", "", 1, 3, joined, joined, 1, 0, 0},
         {"10002", MemberRole::Admin, "李四", "", MemberGender::Female, 3, joined, joined, 1, 0,
          0}},
        {"a member who joined before May 2012 and never spoke: times of 0 are no times",
         {"10003", 2, "王五", "", 255, 15, 0, 0, 1, 0, 0},
         {"10003", MemberRole::Member, "王五", "", MemberGender::Unknown, 15, 0, 0, 1, 0, 0}},
        {"roles and genders the program does not know, times before 1970",
         {"10004", 3, "赵六", "", 2, std::nullopt, -5, -1, std::nullopt, std::nullopt,
          std::nullopt},
         {"10004", MemberRole::Unknown, "赵六", "", MemberGender::Unknown, std::nullopt, 0, 0,
          std::nullopt, std::nullopt, 0}},
        {"no field but the number",
         {"10005", std::nullopt, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, std::nullopt, std::nullopt},
         {"10005", MemberRole::Unknown, "", "", MemberGender::Unknown, std::nullopt, 0, 0,
          std::nullopt, std::nullopt, 0}},
        {"negative counts are none",
         {"10006", 2, "", "", 0, -1, 0, 0, -2, -3, 0},
         {"10006", MemberRole::Member, "", "", MemberGender::Male, std::nullopt, 0, 0, std::nullopt,
          std::nullopt, 0}},
        {"names lose the page's escapes",
         {"10007", 2, "A&amp;B&nbsp;&lt;x&gt;", "it&#39;s&nbsp;&quot;me&quot; &#x1F600;", 0, 1, 0,
          0, 1, 0, 0},
         {"10007", MemberRole::Member, "A&B <x>", "it's \"me\" 😀", MemberGender::Male, 1, 0, 0, 1,
          0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(memberFacts(c.fields), c.facts);
    }
}

TEST(ServiceMembers, EscapesAreUndoneOnceAndOnlyWhereTheyAreWhole) {
    const struct {
        const char* escaped;
        const char* text;
    } cases[] = {
        {"&amp;lt;", "&lt;"},  // escaped once by the service, undone once
        {"AT&T", "AT&T"},      // a lone "&"
        {"&copy; &unknown;", "&copy; &unknown;"},
        {"&amp", "&amp"},                                          // no ";"
        {"&#0; &#xD800; &#x110000;", "&#0; &#xD800; &#x110000;"},  // no character of a name
        {"&#20013;&#x6587;", "中文"},
        {"&apos;&#39;&#x27;", "'''"},
        {"&&amp;;", "&&;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(htmlUnescaped(c.escaped), c.text) << c.escaped;
    }
}

TEST(ServiceMembers, RolesAndGendersInWords) {
    EXPECT_EQ(roleText(MemberRole::Owner), "群主");
    EXPECT_EQ(roleText(MemberRole::Admin), "管理员");
    EXPECT_EQ(roleText(MemberRole::Member), "成员");
    EXPECT_EQ(roleText(MemberRole::Unknown), "");
    EXPECT_EQ(genderText(MemberGender::Male), "男");
    EXPECT_EQ(genderText(MemberGender::Female), "女");
    EXPECT_EQ(genderText(MemberGender::Unknown), "未知");
}
