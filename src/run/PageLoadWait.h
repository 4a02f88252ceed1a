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

// The wait while the member page loads a group: the group's member count first,
// then the page scrolled until it holds every member. It scrolls again as soon
// as the rows of the last scroll are in, on the page's own answers or on its
// own count of the rows, and at the latest on the scroller's next tick. It ends
// on the events that can end it (a count, a tick, an answer, the page gone, the
// group switched), never by waiting inside itself, and says so once.
class PageLoadWait {
public:
    static constexpr int kScrollerMs = 2001;
    // How long a page read may take before the wait goes on without it.
    static constexpr std::int64_t kPageReadLimitMs = 10000;
    // How long the page's requests may go unanswered, as far as the program can
    // hear, before the wait reads the group from the page's own texts instead.
    static constexpr std::int64_t kAnswerSilenceMs = 5000;
    // How long the wait goes on for a count once the group's answers came without
    // one, or fell silent: the service has said what it will say.
    static constexpr std::int64_t kCountAfterAnswersMs = 1500;
    // How long a request of the page's may wait for its answer before the wait
    // takes it as lost: a slow service is no refusal, and holds the scroller's
    // step target back until then.
    static constexpr std::int64_t kAnswerLimitMs = 10000;

    struct Events {
        // The page was scrolled to its bottom.
        std::function<void()> scrolled;
        // The wait is over: the page holds every member, or cannot be seen
        // complete.
        std::function<void()> ended;
        std::function<void(const std::string&)> log;
    };

    // Where the wait is. Its moves:
    //   Idle, Over        --begin--> WaitingForCount WaitingForCount   --a
    //   count-->                                Pacing WaitingForCount --refused;
    //   no count in time; page unread--> Over WaitingForCount   --page gone-->
    //   Ending Pacing            --every member there; refused; page gone--> Over
    //   Pacing            --group switched-->                         Ending
    //   Ending            --the wait's next beat, or any news-->      Over
    //   any               --stop-->                                   Idle
    enum class State {
        Idle,             // not begun, or stopped
        WaitingForCount,  // asks for the group's member count
        Pacing,           // scrolls until the page holds every member
        Ending,           // the end is known; it is told on the wait's next beat
        Over,             // the end has been told, once
    };
    // Why the wait is over, or ends.
    enum class End {
        None,
        Loaded,         // the page holds every member, or has stopped loading
        NoCount,        // the page gave no member count in time, or could not be read
        Refused,        // the member service refused the group
        GroupSwitched,  // the page shows another group
        PageGone,       // the page's renderer ended
    };

    PageLoadWait(Browser& browser, Clock& clock, const MemberAnswers& answers, Events events);

    // Begins the wait for this group's members.
    void begin(std::string groupNumber);
    // Stops the wait, its polling and its scroller; nothing of it happens after.
    void stop();
    // The scroller, which also scrolls outside the wait: when the start command
    // sends the page back to the group list, and while the rows are read.
    void runScroller(bool on);
    bool scrollerRunning() const { return scroller_->enabled(); }
    // The scroller's ticks since the wait last began.
    int scrollerTicks() const { return scrollerTicks_; }

    // An answer of the member service, once the answers hold it.
    void answerHeard(const ServiceAnswer& answer);
    // The page's renderer has ended: the wait is over at once.
    void pageGone();

    State state() const { return state_; }
    // Between begin() and the end being told.
    bool waiting() const {
        return state_ == State::WaitingForCount || state_ == State::Pacing ||
               state_ == State::Ending;
    }
    // What the wait found, until it begins again.
    End why() const { return why_; }
    bool groupSwitched() const { return why_ == End::GroupSwitched; }
    const std::optional<Refusal>& refusal() const { return refusal_; }
    // Whether the wait goes by the service's answers rather than the page's
    // texts.
    bool byAnswers() const;
    // The group's load as the service's answers tell it.
    GroupLoad serviceLoad() const;
    // The members the answers of the group's load stated, where each of them told
    // who came.
    std::optional<std::vector<MemberFacts>> serviceMembers() const;
    // The member count the wait went by, once it knew one.
    std::optional<int> memberCount() const;

private:
    // The wait for the group's member count, made afresh as the wait begins.
    struct CountWait {
        std::int64_t since = 0;
        std::optional<std::int64_t> retryAt;
        // When the group's first answer without a count came, or its answers fell
        // silent.
        std::optional<std::int64_t> answeredWithoutCountAt;
        std::optional<std::int64_t> bodyAskedAt;
    };

    // Waiting, and a count known: the page is paced, or was until the end became
    // known.
    bool paced() const { return pacing_ && (state_ == State::Pacing || state_ == State::Ending); }
    void askForCount();
    void countAgainLater();
    void startPacing(int memberCount);
    void pulse();
    void scrollerTick();
    void scroll();
    void pollLoadState();
    void loadStateRead(const LoadState& state, std::int64_t askedAt);
    // The end is known: it is told on the next beat.
    void endSoon(End why);
    void checkEnded();
    // The end is told. An end already known keeps its reason.
    void finish(End why);
    void answersFellSilent();
    // The group's answers came after the wait had gone by the page's texts.
    void answersCameAfterAll();
    // A request of the group's load is on its way, and not yet past its limit.
    bool answerDue() const;
    void giveUpOnCount();

    Browser& browser_;
    Clock& clock_;
    const MemberAnswers& answers_;
    Events events_;
    std::unique_ptr<Timer> scroller_;
    // Looks for rows that have arrived between the scroller's ticks, and keeps
    // the count wait's time.
    std::unique_ptr<Timer> poll_;

    std::string group_;
    State state_ = State::Idle;
    End why_ = End::None;
    CountWait count_;
    // Known once the count is: paces the scrolls and says when the page is
    // complete.
    std::optional<LoadPacing> pacing_;
    int scrollerTicks_ = 0;
    LatestAsk bodyReads_;
    // The one count of the page that may be in flight; an answer older than one
    // already taken is dropped, so a slow page cannot move the count backwards.
    std::optional<std::int64_t> countInFlightSince_;
    LatestAsk counts_;
    // The page asks the member service but none of this load's answers was heard:
    // the wait goes by the page's own texts.
    bool answersSilent_ = false;
    // When the latest request of the group's members was heard on its way.
    std::int64_t askedAt_ = 0;
    std::optional<Refusal> refusal_;
};
