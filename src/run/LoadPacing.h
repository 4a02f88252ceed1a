#pragma once

#include <cstdint>
#include <optional>

// The decisions of the page-loading wait, apart from the window. The member page loads the next
// members when it is scrolled to its bottom, one request at a time; the wait scrolls again as
// soon as the rows of the previous scroll have arrived, and at the latest on the scroller's next
// tick. It ends as soon as the page holds every member it shows and the last scroll brought no
// row, or on the tick that reaches the step target of the member count. The member count is the
// page's latest: after a switch of group the page shows the previous group's count until the
// first members of the new one arrive.
class LoadPacing {
public:
    // How long after a scroll a count must have been asked before it can tell that the scroll
    // brought nothing.
    static constexpr std::int64_t kSettleMs = 300;
    // A page that has not shown a single member row yet is given this many ticks before the
    // step target may end the wait: a slow first answer after a switch of group would else end
    // the wait on the previous group's small count.
    static constexpr int kTicksForFirstRows = 5;

    explicit LoadPacing(int memberCount) : memberCount_(memberCount) {}

    // A count of the page asked at `askedAtMs`: the member rows loaded, and the member count it
    // shows when it shows one.
    void counted(int rows, std::optional<int> memberCount, std::int64_t askedAtMs);
    // The member service has answered for the whole list, with this many members: the page is
    // complete once their rows are in, with no need to wait for a quiet scroll.
    void answeredAll(int members) { answeredAll_ = members; }
    // Whether the page holds every member the service answered with, or every member it shows
    // and a count asked long enough after the last scroll found that it brought no row.
    bool complete() const {
        return (answeredAll_ && rows_ >= *answeredAll_) ||
               (quietSinceScroll_ && rows_ >= memberCount_);
    }
    // Whether rows have arrived since the last scroll, so that the page may be scrolled now.
    bool mayScroll() const { return rows_ > rowsAtScroll_; }
    void scrolled(std::int64_t nowMs);
    // A tick of the scroller, which scrolls too; true when the wait is over. While the
    // service is still to answer the page's request, the step target ends nothing.
    bool tick(std::int64_t nowMs, bool answerOnItsWay = false);

    int ticks() const { return ticks_; }
    int memberCount() const { return memberCount_; }
    int rows() const { return rows_; }
    int stepTarget() const;

private:
    int memberCount_;
    int rows_ = -1;
    int rowsAtScroll_ = -1;
    int rowsAtTick_ = -1;
    std::int64_t lastScrollMs_ = 0;
    bool scrolledOnce_ = false;
    // A count asked long enough after the last scroll found no new row.
    bool quietSinceScroll_ = false;
    int ticks_ = 0;
    std::optional<int> answeredAll_;
};
