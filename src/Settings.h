#pragma once

#include <string_view>

// The fixed values of the build, kept in this one place. There is no configuration file: these
// are the only settings.

inline constexpr std::string_view kApplicationTitle = "Orvanta 专业版";

// The QQ group member-management page; picking a group there adds "#gid=" and its number.
inline constexpr std::string_view kMemberPageUrl = "https://qun.qq.com/member.html";
// Turns a member number into the member's mail address.
inline constexpr std::string_view kMailSuffix = "@qq.com";

// The help document, beside the program.
inline constexpr std::string_view kHelpDocument = "help.html";

// The publisher's pages. The project has no home on the web yet, so each of them is a section
// of the help document, named by its anchor (help.html#contact and so on).
inline constexpr std::string_view kContactSection = "contact";
inline constexpr std::string_view kSubscribeSection = "subscribe";
inline constexpr std::string_view kProductsSection = "products";
inline constexpr std::string_view kWebsiteSection = "website";
// What the About box shows as the site; a click on it opens the website section.
inline constexpr std::string_view kWebsiteLabel = "尚未开通（点此查看说明）";
