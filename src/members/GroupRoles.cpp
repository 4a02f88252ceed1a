#include "members/GroupRoles.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/AnsiText.h"
#include "platform/FilePath.h"

namespace {

struct RoleNames {
    GroupRole role;
    std::string_view key;
    std::string_view text;
    std::string_view heading;
};

constexpr std::array<RoleNames, 3> kRoles{{
    {GroupRole::Created, "create", "我创建的", "我创建的群"},
    {GroupRole::Managed, "manage", "我管理的", "我管理的群"},
    {GroupRole::Joined, "join", "我加入的", "我加入的群"},
}};

const RoleNames& namesOf(GroupRole role) {
    return kRoles[static_cast<std::size_t>(role)];
}

}  // namespace

std::string_view roleText(GroupRole role) {
    return namesOf(role).text;
}

std::string_view roleKey(GroupRole role) {
    return namesOf(role).key;
}

std::optional<GroupRole> roleOfKey(std::string_view key) {
    for (const RoleNames& names : kRoles) {
        if (names.key == key) {
            return names.role;
        }
    }
    return std::nullopt;
}

std::optional<GroupRole> roleOfHeading(std::string_view heading) {
    for (const RoleNames& names : kRoles) {
        if (heading.find(names.heading) != std::string_view::npos) {
            return names.role;
        }
    }
    return std::nullopt;
}

bool GroupRoles::learn(const std::vector<ServiceGroup>& groups) {
    std::map<std::string, GroupRole, std::less<>> roles;
    for (const ServiceGroup& group : groups) {
        // A group listed twice keeps the first, and highest, of its roles.
        roles.emplace(group.number, group.role);
    }
    if (roles == roles_) {
        return false;
    }
    roles_ = std::move(roles);
    return true;
}

std::optional<GroupRole> GroupRoles::of(std::string_view groupNumber) const {
    const auto found = roles_.find(groupNumber);
    return found != roles_.end() ? std::optional<GroupRole>(found->second) : std::nullopt;
}

std::string GroupRoles::textOf(std::string_view groupNumber) const {
    const auto role = of(groupNumber);
    return role ? std::string(roleText(*role)) : std::string();
}

std::string GroupRoles::fileText() const {
    std::string text;
    for (const auto& [number, role] : roles_) {
        text += number + "=" + std::string(roleKey(role)) + "\r\n";
    }
    return text;
}

GroupRoles GroupRoles::fromFileText(std::string_view text) {
    GroupRoles roles;
    for (const std::string& line : splitLines(text)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string number = line.substr(0, equals);
        const auto role = roleOfKey(std::string_view(line).substr(equals + 1));
        const bool digits =
            !number.empty() &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (role && digits) {
            roles.roles_.emplace(number, *role);
        }
    }
    return roles;
}

GroupRoles GroupRoles::load(const std::string& appFolder) {
    const auto text = readAnsiFile(pathFromUtf8(appFolder) / pathFromUtf8(kFileName));
    return text ? fromFileText(*text) : GroupRoles{};
}

Result<void> GroupRoles::save(const std::string& appFolder) const {
    return replaceAnsiFile(pathFromUtf8(appFolder) / pathFromUtf8(kFileName), fileText());
}
