#include "page/PageAddress.h"

#include "page/PageText.h"

namespace {

constexpr std::string_view kMemberPage = "member.html";
constexpr std::string_view kGroupFragment = "gid=";

// The address without its fragment and its query.
std::string_view pageOf(std::string_view url) {
    // When the mark is absent, find() gives npos and substr() keeps the whole text.
    // "member.html?a=1#gid=123" becomes "member.html".
    url = url.substr(0, url.find('#'));
    return url.substr(0, url.find('?'));
}

std::string_view fragmentOf(std::string_view url) {
    const auto hash = url.find('#');
    return hash == std::string_view::npos ? std::string_view() : url.substr(hash + 1);
}

// The host of an address, without its user and its port.
std::string_view hostOf(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto user = url.rfind('@'); user != std::string_view::npos) {
        url.remove_prefix(user + 1);
    }
    const auto port = url.rfind(':');
    return port == std::string_view::npos || url.ends_with(']') ? url : url.substr(0, port);
}

}  // namespace

bool isMemberPage(std::string_view url) {
    return pageOf(url).ends_with(kMemberPage);
}

bool showsPickedGroup(std::string_view url) {
    return isMemberPage(url) && fragmentOf(url).starts_with(kGroupFragment);
}

bool isGroupPage(std::string_view url, std::string_view groupNumber) {
    return showsPickedGroup(url) && isGroupNumber(groupNumber) &&
           groupNumberFromAddress(url) == groupNumber;
}

bool isLoginCookieOf(std::string_view url, std::string_view name, std::string_view domain) {
    if (name != "skey" && name != "p_skey") {
        return false;
    }
    const std::string_view host = hostOf(url);
    if (domain.starts_with('.')) {
        domain.remove_prefix(1);
    }
    if (domain.empty() || !host.ends_with(domain)) {
        return false;
    }
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}
