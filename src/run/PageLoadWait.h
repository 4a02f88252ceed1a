#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "page/Browser.h"
#include "page/MemberAnswers.h"
#include "platform/Timer.h"
#include "run/LatestAsk.h"
#include "run/LoadPacing.h"

// The wait while the member page loads a group: the group's member count first, then the page
// scrolled until it holds every member. It scrolls again as soon as the rows of the last scroll
// are in, on the page's own answers or on its own count of the rows, and at the latest on the
// scroller's next tick. It ends on the events that can end it (a count, a tick, an answer, the
// page gone, the group switched), never by waiting inside itself, and says so once.
class PageLoadWait {
public:
    static constexpr int kScrollerMs = 2001;
    // How long a page read may take before the wait goes on without it.
    static constexpr std::int64_t kPageReadLimitMs = 10000;
    // How long the page's requests may go unanswered, as far as the program can hear, before the
    // wait reads the group from the page's own texts instead.
    static constexpr std::int64_t kAnswerSilenceMs = 5000;
    // How long the wait goes on for a count once the group's answers came without one, or fell
    // silent: the service has said what it will say.
    static constexpr std::int64_t kCountAfterAnswersMs = 1500;

    struct Events {
        // The page was scrolled to its bottom.
        std::function<void()> scrolled;
        // The wait is over: the page holds every member, or cannot be seen complete.
        std::function<void()> ended;
        std::function<void(const std::string&)> log;
    };

    PageLoadWait(Browser& browser, Clock& clock, const MemberAnswers& answers, Events events);

    // Begins the wait for this group's members.
    void begin(std::string groupNumber);
    // Stops the wait, its polling and its scroller; nothing of it happens after.
    void stop();
    // The scroller, which also scrolls outside the wait: when the start command sends the page
    // back to the group list, and while the rows are read.
    void runScroller(bool on);
    bool scrollerRunning() const { return scroller_->enabled(); }
    // The scroller's ticks since the wait last began.
    int scrollerTicks() const { return scrollerTicks_; }

    // An answer of the member service, once the answers hold it.
    void answerHeard(const ServiceAnswer& answer);
    // The page's renderer has ended: the wait is over at once.
    void pageGone();

    bool waiting() const { return waiting_; }
    // What the wait found.
    bool groupSwitched() const { return groupSwitched_; }
    bool pageWentAway() const { return pageGone_; }
    const std::optional<Refusal>& refusal() const { return refusal_; }
    // Whether the wait goes by the service's answers rather than the page's texts.
    bool byAnswers() const;
    // The group's load as the service's answers tell it.
    GroupLoad serviceLoad() const;
    // The members the answers of the group's load stated, where each of them told who came.
    std::optional<std::vector<MemberFacts>> serviceMembers() const;
    // The member count the wait went by, once it knew one.
    std::optional<int> memberCount() const;

private:
    void askForCount();
    void countAgainLater();
    void startPacing(int memberCount);
    void pulse();
    void scrollerTick();
    void scroll();
    void pollLoadState();
    void loadStateRead(const LoadState& state, std::int64_t askedAt);
    void checkEnded();
    void end();
    void answersFellSilent();

    Browser& browser_;
    Clock& clock_;
    const MemberAnswers& answers_;
    Events events_;
    std::unique_ptr<Timer> scroller_;
    // Looks for rows that have arrived between the scroller's ticks, and keeps the count wait's
    // time.
    std::unique_ptr<Timer> poll_;

    std::string group_;
    bool waiting_ = false;
    std::optional<LoadPacing> pacing_;
    int scrollerTicks_ = 0;
    // The count wait: since when it asks, and when it asks again.
    std::int64_t countSince_ = 0;
    std::optional<std::int64_t> countRetryAt_;
    // When the group's first answer without a count came, or its answers fell silent.
    std::optional<std::int64_t> answeredWithoutCountAt_;
    std::optional<std::int64_t> bodyAskedAt_;
    LatestAsk bodyReads_;
    // The one count of the page that may be in flight; an answer older than one already taken is
    // dropped, so a slow page cannot move the count backwards.
    std::optional<std::int64_t> countInFlightSince_;
    LatestAsk counts_;
    bool over_ = false;
    bool pageGone_ = false;
    bool groupSwitched_ = false;
    bool answersSilent_ = false;
    std::optional<Refusal> refusal_;
};
