#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// What the account is in a group, as the member service's group list says: the groups it
// created, those it manages and those it only joined. Today's service gives a group's members
// only to its owner and its admins.
enum class GroupRole { Created, Managed, Joined };

// "我创建的", "我管理的" or "我加入的".
std::string_view roleText(GroupRole role);
// The group list's own key of the role's list: "create", "manage" or "join".
std::string_view roleKey(GroupRole role);
std::optional<GroupRole> roleOfKey(std::string_view key);
// The role that a heading of the page's chooser ("我创建的群", "我管理的群", "我加入的群") stands
// for.
std::optional<GroupRole> roleOfHeading(std::string_view heading);

// A group of the service's group list.
struct ServiceGroup {
    std::string number;
    std::string name;
    GroupRole role = GroupRole::Joined;
    bool operator==(const ServiceGroup&) const = default;
};

// The account's role in each of its groups, from the latest group list the page was sent, and
// kept in the application folder for the next start, when the page has not asked yet.
class GroupRoles {
public:
    static constexpr const char* kFileName = "群身份.txt";

    // The group list is the whole account: a group it no longer lists is forgotten. True when
    // anything changed.
    bool learn(const std::vector<ServiceGroup>& groups);
    std::optional<GroupRole> of(std::string_view groupNumber) const;
    // The role's words for the group, or nothing where no group list named it.
    std::string textOf(std::string_view groupNumber) const;
    bool empty() const { return roles_.empty(); }
    bool operator==(const GroupRoles&) const = default;

    // Lines of "number=key", CR LF; a line that is no such pair is left out.
    std::string fileText() const;
    static GroupRoles fromFileText(std::string_view text);

    // The roles kept in the application folder; none where there is no file.
    static GroupRoles load(const std::string& appFolder);
    Result<void> save(const std::string& appFolder) const;

private:
    std::map<std::string, GroupRole, std::less<>> roles_;
};
