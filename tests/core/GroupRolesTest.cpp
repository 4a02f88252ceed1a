// The account's role in each group: from the service's group list, and kept between starts in
// a file of the program's own.
#include <gtest/gtest.h>

#include "core/TempFolder.h"
#include "members/GroupRoles.h"
#include "platform/FilePath.h"

TEST(GroupRoles, TheLatestGroupListIsTheWholeAccount) {
    GroupRoles roles;
    EXPECT_TRUE(roles.learn({{"111", "一班", GroupRole::Created},
                             {"222", "二班", GroupRole::Managed},
                             {"333", "三班", GroupRole::Joined}}));
    EXPECT_EQ(roles.textOf("222"), "我管理的");
    EXPECT_FALSE(roles.learn({{"111", "一班", GroupRole::Created},
                              {"222", "二班", GroupRole::Managed},
                              {"333", "三班", GroupRole::Joined}}));
    // Demoted in one group and gone from another.
    EXPECT_TRUE(
        roles.learn({{"111", "一班", GroupRole::Created}, {"222", "二班", GroupRole::Joined}}));
    EXPECT_EQ(roles.of("222"), GroupRole::Joined);
    EXPECT_EQ(roles.of("333"), std::nullopt);
    EXPECT_EQ(roles.textOf("333"), "");
}

TEST(GroupRoles, KeptInTheApplicationFolderAndReadBackWithoutWhatIsNoRole) {
    TempFolder folder;
    EXPECT_TRUE(GroupRoles::load(folder.str()).empty());
    GroupRoles roles;
    roles.learn({{"111", "一班", GroupRole::Created}, {"333", "三班", GroupRole::Joined}});
    ASSERT_TRUE(roles.save(folder.str()));
    EXPECT_EQ(readBytes(folder.path() / pathFromUtf8(GroupRoles::kFileName)),
              "111=create\r\n333=join\r\n");
    EXPECT_EQ(GroupRoles::load(folder.str()), roles);

    const GroupRoles read =
        GroupRoles::fromFileText("111=create\r\nabc=join\r\n222=owner\r\n333\r\n444=manage\r\n");
    EXPECT_EQ(read.fileText(), "111=create\r\n444=manage\r\n");
}

TEST(GroupRoles, TheChoosersHeadingsNameTheSameRoles) {
    EXPECT_EQ(roleOfHeading("我创建的群"), GroupRole::Created);
    EXPECT_EQ(roleOfHeading(" 我管理的群 (3)"), GroupRole::Managed);
    EXPECT_EQ(roleOfHeading("我加入的群"), GroupRole::Joined);
    EXPECT_EQ(roleOfHeading("其他"), std::nullopt);
}
