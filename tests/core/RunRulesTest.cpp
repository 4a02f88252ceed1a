#include "page/PageText.h"
#include "run/RunRules.h"

#include <gtest/gtest.h>

#include <algorithm>

// Only full tens count: 9 members give 0 + 1 = 1, 10 give 1 + 1 = 2 and 35 give 3 + 1 = 4.
TEST(ScrollStepTarget, WaitsOneTickPerTenMembersPlusOne) {
    const struct {
        const char* body;
        std::optional<int> target;
    } cases[] = {
        {"我的群 群成员人数: 35/500 成员", 4},
        {"群成员人数: 9/200", 1},
        {"群成员人数: 10/200", 2},
        {"群成员人数: 500/2000", 51},
        {"群成员人数: 2000/2000", 201},
        {"群成员人数: 0/200", 1},
        {"群成员人数: 35", 4},        // no slash: the whole piece
        {"群成员人数: 12.5/200", 2},  // halves go to the even neighbour: 12
        {"群成员人数: 45.5/200", 5},  // 46
        {"群成员人数: 三十/200", std::nullopt},
        {"群成员人数: /200", std::nullopt},
        {"没有人数的页面文字/", std::nullopt},
        // Without the label the piece starts at the seventh character of the text.
        {"abcdef 12/500", 2},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // A text without a readable count has no target, so scrollStepTarget is called only with a
        // value.
        const auto count = memberCountShown(c.body);
        EXPECT_EQ(count ? std::optional<int>(scrollStepTarget(*count)) : std::nullopt, c.target)
            << c.body;
    }
}

TEST(ParseNumber, NumbersBeyondTheRangeOfADoubleAreNoNumbersAndThrowNothing) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"1e308", 1e308},         {"1e309", std::nullopt},
        {"-1e309", std::nullopt}, {" 1e99999 ", std::nullopt},
        {"1e-400", 0.0},          {"-1e-400", -0.0},
        {"4.9e-324", 4.9e-324},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseNumber(c.text), c.number) << c.text;
    }
    // The page's member count and the count box reach the same reading.
    EXPECT_EQ(memberCountShown("群成员人数: 1e400/500"), std::nullopt);
    EXPECT_EQ(memberCountShown("群成员人数: 1e-400/500"), 0);
    // 1e400 is no number and sets no bound, even at 99; 1e-400 reads as 0, a bound that stops the
    // bar at once.
    EXPECT_TRUE(progressBoundPassed("1e400", "123", 99));
    EXPECT_FALSE(progressBoundPassed("1e-400", "123", 0));
}

// The bar moves on while it is below count / 21: 500 / 21 is about 23.8, so 23 passes and 24 does
// not. 42 / 21 is exactly 2 and stops there, while 43 goes on to 3.
TEST(ProgressBound, BarClimbsToTheMemberCountOverTwentyOne) {
    // The value the bar stops at, for a member count.
    const struct {
        const char* count;
        int stopsAt;
    } cases[] = {{"500", 24}, {"42", 2}, {"43", 3}, {"35", 2}, {"0", 0}, {"2100", 100}};
    for (const auto& c : cases) {
        int bar = 0;
        while (bar < 100 && progressBoundPassed(c.count, "123", bar)) {
            ++bar;
        }
        EXPECT_EQ(bar, c.stopsAt) << c.count;
    }
}

// The count decides first: with both texts empty the bound still passes. An empty group number
// holds the bar only when the count is a number.
TEST(ProgressBound, NoNumberNeverHoldsTheBarBackAnEmptyGroupNumberDoes) {
    EXPECT_TRUE(progressBoundPassed("", "", 99));
    EXPECT_TRUE(progressBoundPassed("abc", "123", 50));
    EXPECT_FALSE(progressBoundPassed("500", "", 0));
    EXPECT_TRUE(progressBoundPassed(" 500 ", "1", 0));
}

TEST(CompletionReport, NamesTheMailFolderOnItsSecondLine) {
    const std::string tail =
        "QQ群成员邮箱”及“QQ群成员”、“QQ群成员群名片（昵称）”目录下。请点击“文件”菜单的相应子"
        "菜单查看！";
    const std::string head =
        "个邮箱、号码、群名片（昵称）。提取结果以群名称和群号码命名，分别保存到了：\r“";
    // The separator is added only where the folder does not already end in one: the Tools folder
    // gets it, the drive root stays as it is.
    EXPECT_EQ(completionReport("D:\\Tools", "35", '\\'),
              "提取完毕！35" + head + "D:\\Tools\\" + tail);
    EXPECT_EQ(completionReport("E:\\", "35", '\\'), "提取完毕！35" + head + "E:\\" + tail);
    EXPECT_EQ(completionReport("/opt/orvanta", "", '/'),
              "提取完毕！" + head + "/opt/orvanta/" + tail);
}

TEST(Messages, LinesAreJoinedByACarriageReturnAlone) {
    const std::string text = notLoggedInMessage();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
    EXPECT_EQ(text.substr(0, text.find('\r')), "你还没有登录！请选择下面任意一种方法登录：");
    EXPECT_EQ(statusText("正在提取 ", 24), "正在提取 24 %");
}

TEST(RefusalMessage, EachRefusalSaysWhy) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {1, "登录已过期，请在页面上重新登录后再提取。"},
        {4, "登录已过期，请在页面上重新登录后再提取。"},
        {7, "只有群主和管理员能查看本群成员，本账号不能提取这个群。"},
        {12, "服务器拒绝了读取（ec=12：em）"},
        {-1, "服务器拒绝了读取（ec=-1：em）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto refusal = refusalFor(c.code, "em");
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusalMessage(*refusal), c.message);
    }
    EXPECT_FALSE(refusalFor(0));
}

// Each shape of refusal with the account's role: what the user reads, and whether the batch takes
// it for the owners-and-admins rule. A service that fails (5xx) refuses nobody; its words, where
// it gave any, are quoted as one short line.
TEST(RefusalMessage, EachShapeNamesItsCauseAndTheRoleTheLikelyOne) {
    using Kind = Refusal::Kind;
    constexpr auto kRule = "只有群主和管理员能查看本群成员，本账号不能提取这个群。";
    const struct {
        const char* what;
        Refusal refusal;
        std::optional<GroupRole> role;
        std::string message;
        bool rule;
    } cases[] = {
        {"403, joined",
         {Kind::ServiceError, 0, {}, 403},
         GroupRole::Joined,
         std::string("服务器拒绝了读取（HTTP 403）：") + kRule,
         true},
        {"403, managed",
         {Kind::ServiceError, 0, {}, 403},
         GroupRole::Managed,
         "服务器拒绝了读取（HTTP 403）",
         false},
        {"502, joined",
         {Kind::ServiceError, 0, {}, 502},
         GroupRole::Joined,
         "服务器出错（HTTP 502），请稍后重新提取。",
         false},
        {"500, role unknown",
         {Kind::ServiceError, 0, {}, 500},
         std::nullopt,
         "服务器出错（HTTP 500），请稍后重新提取。",
         false},
        {"a login page, created",
         {Kind::Unreadable, 0, {}, 200},
         GroupRole::Created,
         "服务器送来的答复不是成员列表。请检查登录和网络后重新提取。",
         false},
        {"a login page, joined",
         {Kind::Unreadable, 0, {}, 200},
         GroupRole::Joined,
         std::string("服务器送来的答复不是成员列表。") + kRule,
         true},
        {"a count without members, managed",
         {Kind::CountWithoutMembers, 0, {}},
         GroupRole::Managed,
         "服务器送来了本群的成员人数，却没有送来成员。请稍后重新提取。",
         false},
        {"a count without members, role unknown",
         {Kind::CountWithoutMembers, 0, {}},
         std::nullopt,
         "服务器送来了本群的成员人数，却没有送来成员。如果本账号只是加入了这个群：只有群主和管理员"
         "能"
         "查看本群成员。",
         false},
        {"another code with words on lines",
         {Kind::Other, 11, " 没有\r\n权限&amp;\t "},
         GroupRole::Created,
         "服务器拒绝了读取（ec=11：没有 权限&）",
         false},
        {"another code with long words",
         {Kind::Other, 11, std::string(60, 'x')},
         GroupRole::Created,
         "服务器拒绝了读取（ec=11：" + std::string(40, 'x') + "…）",
         false},
        {"a lost login, joined",
         {Kind::LoginExpired, 1, {}},
         GroupRole::Joined,
         "登录已过期，请在页面上重新登录后再提取。",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalMessage(c.refusal, c.role), c.message);
        EXPECT_EQ(ownersAndAdminsOnly(c.refusal, c.role), c.rule);
    }
}

// A side with 0 is left out of the message; when both have members, a comma joins them, the
// table's side first.
TEST(RunRules, WhyTheTableAndTheMembersTheAnswersStatedDisagree) {
    EXPECT_EQ(membersDisagreeMessage(2, 0),
              "页面的成员表与服务器为本群送来的成员不一致：成员表里有2人服务器没有送来。");
    EXPECT_EQ(membersDisagreeMessage(0, 3),
              "页面的成员表与服务器为本群送来的成员不一致：服务器送来的成员中有3人不在成员表里。");
    EXPECT_EQ(membersDisagreeMessage(1, 1),
              "页面的成员表与服务器为本群送来的成员不一致：成员表里有1人服务器没有送来，"
              "服务器送来的成员中有1人不在成员表里。");
}
