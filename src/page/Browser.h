#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "members/GroupRoles.h"
#include "members/MemberFacts.h"
#include "members/MemberTable.h"

// The texts of the two title elements of a group's member page; an element the page does not
// have is absent.
struct GroupTitles {
    std::optional<std::string> groupTit;
    std::optional<std::string> groupMemberTit;
    bool operator==(const GroupTitles&) const = default;
};

// How far the member page has loaded: the member rows that hold a number in the number column,
// and the text of the member-count element, which the page rewrites when another group's
// members arrive.
struct LoadState {
    int rows = 0;
    std::optional<std::string> memberCountText;
};

// One group of the page's own group chooser, in the chooser's order: its number, its name, and
// the heading it stands under ("我创建的群", "我管理的群" or "我加入的群").
struct ChooserGroup {
    std::string number;
    std::string name;
    std::string section;
    bool operator==(const ChooserGroup&) const = default;
};

// One answer of the member service to a request the page itself sent, as the page's own answer
// observer saw it: which list was asked for, for which group and which members, and what came
// back. A field the request or the answer did not hold is absent. The observer also tells of each
// request as it is sent, before its answer.
struct ServiceAnswer {
    enum class List { Groups, Members };
    List list = List::Members;
    std::string group;
    std::optional<int> first;  // "st"
    std::optional<int> last;   // "end", inclusive
    // "ec", else "errcode"; absent when the answer was no JSON object of the service's, as an
    // error page or a login page is.
    std::optional<int> errorCode;
    std::string errorText;  // "em"
    // The answer's HTTP status; absent where no answer came (the request failed on its way) or
    // the page read it in a way the observer cannot.
    std::optional<int> httpStatus;
    std::optional<int> count;  // the group's member count
    int returned = 0;          // members in the answer
    // The members the answer stated, in its order; absent where the observer told only how many
    // came.
    std::optional<std::vector<MemberFacts>> members;
    // The groups a group list named, each with the account's role in it; absent in a member
    // answer and in a group list that could not be read.
    std::optional<std::vector<ServiceGroup>> groups;
    // False when the page has only sent the request: its answer is still on its way.
    bool answered = true;
    // Names the document that asked, which a reload replaces; empty when unknown.
    std::string document;
    bool operator==(const ServiceAnswer&) const = default;
};

// How a click on a group's entry in the page's group chooser went.
enum class ChooserClick {
    Clicked,
    // The chooser was not in the document: it has been asked to open, and may list the group
    // once the page has built it.
    Opening,
    NotListed,
};

// The embedded browser as the program uses it. A real engine answers page reads
// asynchronously, so every read takes a callback; an engine may also call it before the read
// returns, late, or never. A read of a page that is not there answers with nothing.
class Browser {
public:
    virtual ~Browser() = default;

    virtual void navigate(const std::string& url) = 0;
    virtual void refresh() = 0;
    // The full address of the top-level page, fragment included.
    virtual std::string locationUrl() const = 0;

    virtual void readGroupTitles(std::function<void(const GroupTitles&)> done) = 0;
    virtual void readBodyText(std::function<void(const std::optional<std::string>&)> done) = 0;
    // One read of the heading row and every member row, so that everything read comes from one
    // state of the page.
    virtual void readMemberRows(std::function<void(const std::optional<MemberTable>&)> done) = 0;
    // How many member rows hold a number in the number column (found by the heading row's
    // "QQ号", else position 4), with the member count as the page shows it now.
    virtual void readLoadState(std::function<void(const std::optional<LoadState>&)> done) = 0;
    // Scrolls the page's window so that the bottom of its content comes into view.
    virtual void scrollToBottom() = 0;

    // The groups of the page's group chooser. A page whose chooser holds no group yet is asked
    // to open it, and answers with an empty list; nothing when the page cannot be read.
    virtual void readGroupChooser(
        std::function<void(const std::optional<std::vector<ChooserGroup>>&)> done) = 0;
    // Opens a group as a person does, by a click on its entry in the chooser, opening the
    // chooser first where the page builds it only on demand.
    virtual void openChooserGroup(const std::string& number,
                                  std::function<void(const std::optional<ChooserClick>&)> done) = 0;

    // A resting page runs nothing of its own until it is woken: nobody sees it and nothing
    // reads it. An engine may hold the reads of a resting page until it wakes.
    virtual void setResting(bool resting) = 0;

    // Whether the browser's profile has held a login cookie of the page at `url` while the
    // program ran: the user logged in there once, whether or not the service still takes it.
    virtual bool holdsLoginFor(const std::string& url) const = 0;

    // Called with the address when the top-level page has finished loading, and whenever the
    // top-level address changes within the page (picking a group changes only its fragment).
    std::function<void(const std::string& url)> onDocumentComplete;
    // Called with the texts of the group title and the member-count title whenever either
    // changes, and once as each document begins; the page's own observer tells them, so that
    // nothing has to ask.
    std::function<void(const GroupTitles&)> onGroupTitles;
    // Called for every answer of the member service to the page's own requests, in the order
    // they came, once the page has had the answer itself.
    std::function<void(const ServiceAnswer&)> onServiceAnswer;
    // Called when the page's renderer process has ended (a crash, or out of memory): the page is
    // gone, and no read will be answered until it is loaded again.
    std::function<void()> onPageGone;
    // Called when the top-level page could not be loaded at all (no network, the service down),
    // after the onDocumentComplete of that load.
    std::function<void()> onPageUnreachable;
};
