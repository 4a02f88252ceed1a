#pragma once

#include <string_view>

// The fixed values of the build, kept in this one place. There is no configuration file: these
// are the only settings.

inline constexpr std::string_view kApplicationTitle = "Orvanta 专业版";

// The QQ group member-management page; picking a group there adds "#gid=" and its number.
inline constexpr std::string_view kMemberPageUrl = "https://qun.qq.com/member.html";
// Turns a member number into the member's mail address.
inline constexpr std::string_view kMailSuffix = "@qq.com";

// The publisher's pages.
inline constexpr std::string_view kContactPageUrl = "https://orvanta.example.com/contact.html";
inline constexpr std::string_view kSubscribePageUrl = "https://list.qq.com/";
inline constexpr std::string_view kProductsPageUrl = "https://orvanta.example.com/products.html";
inline constexpr std::string_view kWebsiteUrl = "https://orvanta.example.com/";
inline constexpr std::string_view kWebsiteHost = "orvanta.example.com";
