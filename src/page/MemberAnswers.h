#pragma once

#include <optional>
#include <string>
#include <vector>

#include "page/Browser.h"

// Why the member service would not give a group's members.
struct Refusal {
    enum class Kind {
        LoginExpired,  // "ec" 1 or 4: the page no longer holds a login
        NotAdmin,      // "ec" 7: only the group's owner and admins may read its members
        // "ec" 0, but neither a count nor a member: what the service gives instead of an error
        // where it will not show a group. No group is empty: it always holds its owner.
        NoMembers,
        // "ec" 0 and a count, but not one member where the page asked for the first: the
        // service names the group's size and keeps its members.
        CountWithoutMembers,
        // The group's answers stopped before any of them gave its count.
        NoCount,
        // An HTTP error status without a code of the service's own: an error page, or nothing.
        ServiceError,
        // An answer that was no JSON of the service's: a login page, an empty body, other text.
        Unreadable,
        Other,
    };
    Kind kind = Kind::Other;
    int errorCode = 0;
    std::string errorText;
    // The answer's HTTP status, where it came with one.
    int httpStatus = 0;
    bool operator==(const Refusal&) const = default;
};

// The refusal an error code means; nothing for 0, which is no error.
std::optional<Refusal> refusalFor(int errorCode, std::string errorText = {});
// The refusal an answer of the member service holds, by its code, its HTTP status or its want of
// either; nothing for an answer without an error, and for a request that failed on its way, which
// the page may send again.
std::optional<Refusal> refusalOf(const ServiceAnswer& answer);

// How far the member service has answered for one group since the page last began to load it.
struct GroupLoad {
    // The group's own member count, from its own answers: never another group's.
    std::optional<int> count;
    // Members the answers brought, each range counted once.
    int loaded = 0;
    // The answers covered the count from the first member on, or one of them that follows on
    // from those before brought fewer members than asked: the page holds the whole list once
    // their rows are in.
    bool complete = false;
    std::optional<Refusal> refusal;
    // Answers of this load seen so far.
    int answers = 0;
    // A request of this load has been sent and its answer has not come yet.
    bool awaiting = false;
};

// The page's own answers from the member service, as its answer observer reported them. The
// page loads a group from its first member ("st" 0) onward each time the group is opened, so a
// group's load is what came since its latest request for the first member, as long as no other
// group has begun loading since: an answer of an earlier load, a refusal among them, no longer
// counts once the page asks again. Late answers for another group, its first members among them,
// are no part of it; a lost login is, whichever request found it.
class MemberAnswers {
public:
    // An answer from another document than the ones before starts afresh: the page was loaded
    // again, and what the old one loaded is gone with it. One from a document the page has left
    // that comes late is dropped.
    void add(const ServiceAnswer& answer);

    // Whether the page has asked the member service for members at all: a page that does not
    // (an older page, or one saved to disk) is read by its texts alone.
    bool heard() const { return heardMembers_; }
    // The latest load of the group.
    GroupLoad load(const std::string& groupNumber) const;
    // The members that the answers of the group's latest load stated, in the order the answers
    // came; nothing when one of them told only how many members it brought. A number may come
    // twice, where the page asked for the same members again.
    std::optional<std::vector<MemberFacts>> members(const std::string& groupNumber) const;
    // How many members the answers hold in all: those of the latest load, and of answers that came
    // after it began.
    std::size_t membersHeld() const;

private:
    std::optional<std::size_t> latestLoadBegun() const;
    // Where the group's latest load begun, while it is the page's latest.
    std::optional<std::size_t> loadBegun(const std::string& groupNumber) const;
    bool awaiting(const std::string& groupNumber) const;
    // The answers of the group's latest load that count: its own answered ones, and a lost
    // login found by any request.
    std::vector<const ServiceAnswer*> loadAnswers(const std::string& groupNumber) const;
    // Lets go of the members of answers that no load can count any more: a group's members are
    // kept for its latest load alone.
    void dropMembersBefore(std::size_t begun);

    std::vector<ServiceAnswer> answers_;
    // Answers before this one hold no members.
    std::size_t membersFrom_ = 0;
    std::string document_;
    std::vector<std::string> documentsLeft_;
    bool heardMembers_ = false;
};
