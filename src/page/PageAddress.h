#pragma once

#include <string_view>

// The rules of the member page's addresses. Picking a group adds "#gid=" and the group's number
// to the address of "member.html".

// Whether the address is the member page, whatever its query and fragment.
bool isMemberPage(std::string_view url);

// Whether the address is the member page with a group picked: the user has logged in.
bool showsPickedGroup(std::string_view url);

// Whether the address is the member page of exactly this group: the number after "#gid=" is the
// number, not merely a text that holds it.
bool isGroupPage(std::string_view url, std::string_view groupNumber);

// Whether a cookie named `name`, set for `domain`, is a login of the page at `url`: the login
// cookie of the QQ service's pages, for the page's host or a domain above it.
bool isLoginCookieOf(std::string_view url, std::string_view name, std::string_view domain);
