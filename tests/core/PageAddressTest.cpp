#include "page/PageAddress.h"

#include <gtest/gtest.h>

TEST(PageAddress, TheGroupPageIsTheOneWhoseFragmentNamesExactlyTheGroup) {
    const struct {
        const char* url;
        bool memberPage;
        bool picked;
        bool groupPage;  // of group 12345
    } cases[] = {
        {"https://qun.qq.com/member.html#gid=12345", true, true, true},
        {"https://qun.qq.com/member.html?from=x#gid=12345&t=1", true, true, true},
        {"https://qun.qq.com/member.html#gid=123456", true, true, false},
        {"https://qun.qq.com/member.html#gid=912345", true, true, false},
        {"https://qun.qq.com/member.html?gid=12345", true, false, false},
        {"https://qun.qq.com/member.html", true, false, false},
        {"https://qun.qq.com/12345/member.html#gid=1", true, true, false},
        {"https://qun.qq.com/member.html.bak#gid=12345", false, false, false},
        {"https://qun.qq.com/login.html#gid=12345&next=member.html", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isMemberPage(c.url), c.memberPage);
        EXPECT_EQ(showsPickedGroup(c.url), c.picked);
        EXPECT_EQ(isGroupPage(c.url, "12345"), c.groupPage);
    }
    EXPECT_FALSE(isGroupPage("https://qun.qq.com/member.html#gid=", ""));
}

// A saved login is the service's login cookie for the page's own host or a domain above it;
// another name, or a domain that only ends in the same letters, is none.
TEST(PageAddress, ALoginCookieIsTheServicesCookieOfThePagesHost) {
    const struct {
        const char* url;
        const char* name;
        const char* domain;
        bool login;
    } cases[] = {
        {"https://qun.qq.com/member.html", "skey", ".qq.com", true},
        {"https://qun.qq.com/member.html", "p_skey", "qun.qq.com", true},
        {"https://qun.qq.com/member.html#gid=1", "skey", "qq.com", true},
        {"http://127.0.0.1:8080/member.html", "skey", "127.0.0.1", true},
        {"https://qun.qq.com/member.html", "pgv_pvid", ".qq.com", false},
        {"https://qun.qq.com/member.html", "skey", ".notqq.com", false},
        {"https://qun.qq.com/member.html", "skey", "un.qq.com", false},
        {"https://qun.qq.com/member.html", "skey", "", false},
        {"https://qun.qq.com.evil.example/member.html", "skey", "qq.com", false},
        {"https://user@qun.qq.com:443/member.html", "skey", ".qq.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.name + " " + c.domain);
        EXPECT_EQ(isLoginCookieOf(c.url, c.name, c.domain), c.login);
    }
}
