/*
 * Judges an address by its text alone, split into the page before any query or fragment and the
 * fragment after the first '#'. The three checks build on each other, from the member page to a
 * picked group to one certain group.
 */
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
