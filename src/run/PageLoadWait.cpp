#include "run/PageLoadWait.h"

#include <limits>

#include "page/PageAddress.h"
#include "page/PageText.h"

namespace {

// How often the wait looks for rows that have arrived since the last scroll.
constexpr int kPollMs = 20;
// A count of the page that has not been answered by then no longer holds back
// the next one.
constexpr std::int64_t kCountAnswerLimitMs = 2000;
// How soon a page that shows no member count yet is asked again.
constexpr int kCountRetryMs = 100;

}  // namespace

PageLoadWait::PageLoadWait(Browser& browser, Clock& clock, const MemberAnswers& answers,
                           Events events)
    : browser_(browser),
      clock_(clock),
      answers_(answers),
      events_(std::move(events)),
      scroller_(clock.createTimer(kScrollerMs, false, [this] { scrollerTick(); })),
      poll_(clock.createTimer(kPollMs, false, [this] { pulse(); })) {}

void PageLoadWait::begin(std::string groupNumber) {
    group_ = std::move(groupNumber);
    state_ = State::WaitingForCount;
    why_ = End::None;
    answersSilent_ = false;
    refusal_.reset();
    pacing_.reset();
    scrollerTicks_ = 0;
    count_ = CountWait{};
    count_.since = clock_.nowMs();
    askedAt_ = count_.since;
    countInFlightSince_.reset();
    counts_.drop();
    poll_->setEnabled(true);
    askForCount();
}

void PageLoadWait::stop() {
    state_ = State::Idle;
    poll_->setEnabled(false);
    scroller_->setEnabled(false);
    bodyReads_.drop();
    counts_.drop();
}

void PageLoadWait::runScroller(bool on) {
    scroller_->setEnabled(on);
}

bool PageLoadWait::byAnswers() const {
    return answers_.heard() && !answersSilent_;
}

GroupLoad PageLoadWait::serviceLoad() const {
    return answers_.load(group_);
}

std::optional<std::vector<MemberFacts>> PageLoadWait::serviceMembers() const {
    return answers_.members(group_);
}

std::optional<int> PageLoadWait::memberCount() const {
    return pacing_ ? std::optional<int>(pacing_->memberCount()) : std::nullopt;
}

// The page asks the member service, but none of this load's answers has been
// heard: an observer that cannot hear how this page asks, or answers that could
// not be read. Silence is no answer, so the wait goes on as for a page that
// never asks, by the page's own texts.
void PageLoadWait::answersFellSilent() {
    answersSilent_ = true;
    // A request heard on its way may still be answered, however slowly: the wait
    // for a count goes on to its limit.
    if (!serviceLoad().awaiting) {
        count_.answeredWithoutCountAt = clock_.nowMs();
    }
    if (events_.log) {
        events_.log("orvanta: the page asked the member service for group " + group_ +
                    " but no answer was heard; the count and the members are read from the "
                    "page's own texts");
    }
}

void PageLoadWait::answersCameAfterAll() {
    answersSilent_ = false;
    count_.answeredWithoutCountAt.reset();
    count_.bodyAskedAt.reset();
    bodyReads_.drop();
    askForCount();
}

bool PageLoadWait::answerDue() const {
    return byAnswers() && clock_.nowMs() - askedAt_ < kAnswerLimitMs && serviceLoad().awaiting;
}

// The count the page shows. Right after a group is opened the page may show
// none for a moment, until its first answer: it is asked again until it shows,
// within the page-read limit.
void PageLoadWait::askForCount() {
    count_.retryAt.reset();
    if (state_ == State::Ending) {
        finish(End::None);
        return;
    }
    if (byAnswers()) {
        // The group's own first answer holds its count; until it comes there is
        // none.
        const GroupLoad load = serviceLoad();
        if (load.refusal) {
            refusal_ = load.refusal;
            finish(End::Refused);
        } else if (load.count) {
            startPacing(*load.count);
        } else if (load.answers == 0 && clock_.nowMs() - count_.since >= kAnswerSilenceMs) {
            answersFellSilent();
            askForCount();
        } else {
            if (load.answers > 0 && !count_.answeredWithoutCountAt) {
                count_.answeredWithoutCountAt = clock_.nowMs();
            }
            countAgainLater();
        }
        return;
    }
    count_.bodyAskedAt = clock_.nowMs();
    browser_.readBodyText([this, read = bodyReads_.ask()](const std::optional<std::string>& body) {
        if (!read.current()) {
            return;
        }
        if (state_ == State::Ending && !pacing_) {
            // The page went away while it was asked: what it says now counts for
            // nothing.
            finish(End::None);
            return;
        }
        if (state_ != State::WaitingForCount) {
            return;
        }
        count_.bodyAskedAt.reset();
        if (!body) {
            giveUpOnCount();
        } else if (const auto count = memberCountShown(*body);
                   count && (*count > 0 || !answers_.heard())) {
            // A page that asks the service shows a count of 0 until a count has
            // come, and no group is empty: it always holds its owner.
            startPacing(*count);
        } else {
            countAgainLater();
        }
    });
}

// No count came in time. A page that asks the member service and was given none was refused in
// all but name, never shown a group of no members.
void PageLoadWait::giveUpOnCount() {
    if (state_ == State::WaitingForCount && answers_.heard()) {
        refusal_ = Refusal{Refusal::Kind::NoCount, 0, {}};
    }
    finish(End::NoCount);
}

void PageLoadWait::countAgainLater() {
    const std::int64_t now = clock_.nowMs();
    if (now - count_.since >= kPageReadLimitMs ||
        (count_.answeredWithoutCountAt &&
         now - *count_.answeredWithoutCountAt >= kCountAfterAnswersMs)) {
        giveUpOnCount();
        return;
    }
    count_.retryAt = now + kCountRetryMs;
}

void PageLoadWait::startPacing(int memberCount) {
    pacing_.emplace(memberCount);
    state_ = State::Pacing;
    countInFlightSince_.reset();
    scroller_->setEnabled(true);
    pollLoadState();
    checkEnded();
}

// What the wait's own timer does: tells an end that is known, asks for the
// count again when its time has come, gives up on a read that took too long,
// and looks for arrived rows.
void PageLoadWait::pulse() {
    switch (state_) {
        case State::Idle:
        case State::Over:
            return;
        case State::Ending:
            finish(End::None);
            return;
        case State::WaitingForCount: {
            const std::int64_t now = clock_.nowMs();
            if (count_.bodyAskedAt && now - *count_.bodyAskedAt >= kPageReadLimitMs) {
                count_.bodyAskedAt.reset();
                giveUpOnCount();
            } else if (count_.retryAt && now >= *count_.retryAt) {
                askForCount();
            }
            return;
        }
        case State::Pacing:
            pollLoadState();
            checkEnded();
            return;
    }
}

void PageLoadWait::endSoon(End why) {
    if (state_ == State::WaitingForCount || state_ == State::Pacing) {
        state_ = State::Ending;
        why_ = why;
    }
}

void PageLoadWait::checkEnded() {
    if (state_ == State::Ending) {
        finish(End::None);
    }
}

void PageLoadWait::finish(End why) {
    if (!waiting()) {
        return;
    }
    if (state_ != State::Ending) {
        why_ = why;
    }
    state_ = State::Over;
    poll_->setEnabled(false);
    bodyReads_.drop();
    counts_.drop();
    if (events_.ended) {
        events_.ended();
    }
}

void PageLoadWait::scrollerTick() {
    if (scrollerTicks_ < std::numeric_limits<std::int16_t>::max()) {
        ++scrollerTicks_;
    }
    scroll();
    if (!paced()) {
        return;
    }
    if (pacing_->tick(clock_.nowMs(), answerDue())) {
        finish(End::Loaded);
    } else {
        checkEnded();
    }
}

void PageLoadWait::scroll() {
    browser_.scrollToBottom();
    if (events_.scrolled) {
        events_.scrolled();
    }
}

void PageLoadWait::answerHeard(const ServiceAnswer& answer) {
    if (!waiting()) {
        return;
    }
    if (!answer.answered && answer.list == ServiceAnswer::List::Members && answer.group == group_) {
        askedAt_ = clock_.nowMs();
    }
    if (!pacing_) {
        if (answersSilent_ && serviceLoad().answers > 0) {
            answersCameAfterAll();
        } else if (count_.retryAt) {
            askForCount();  // the answer may hold the count the wait is asking for
        }
        return;
    }
    if (const GroupLoad load = serviceLoad(); load.refusal) {
        refusal_ = load.refusal;
        finish(End::Refused);
        return;
    }
    // The observer speaks once the page has put the answer's rows in: the next
    // load is asked for at once, and a count asked now sees the rows (one still
    // in flight was asked before them, and is dropped).
    if (answer.answered && answer.errorCode == 0 && answer.returned > 0 && answer.group == group_ &&
        !serviceLoad().complete) {
        scroll();
        pacing_->scrolled(clock_.nowMs());
    }
    countInFlightSince_.reset();
    pollLoadState();
}

void PageLoadWait::pageGone() {
    if (state_ == State::WaitingForCount) {
        // Without a count, the wait's next beat ends it.
        endSoon(End::PageGone);
    } else if (paced()) {
        finish(End::PageGone);
    }
}

void PageLoadWait::pollLoadState() {
    if (!paced()) {
        return;
    }
    if (!isGroupPage(browser_.locationUrl(), group_)) {
        endSoon(End::GroupSwitched);
        return;
    }
    const std::int64_t now = clock_.nowMs();
    if (countInFlightSince_ && now - *countInFlightSince_ < kCountAnswerLimitMs) {
        return;
    }
    countInFlightSince_ = now;
    browser_.readLoadState(
        [this, count = counts_.ask(), now](const std::optional<LoadState>& state) {
            if (!count.current()) {
                return;
            }
            countInFlightSince_.reset();
            if (state && paced()) {
                loadStateRead(*state, now);
            }
        });
}

void PageLoadWait::loadStateRead(const LoadState& state, std::int64_t askedAt) {
    std::optional<int> memberCount;
    if (byAnswers()) {
        const GroupLoad load = serviceLoad();
        memberCount = load.count;
        if (load.complete) {
            pacing_->answeredAll(load.loaded);
        }
    } else if (state.memberCountText) {
        memberCount = memberCountShown(*state.memberCountText);
    }
    pacing_->counted(state.rows, memberCount, askedAt);
    if (pacing_->complete()) {
        finish(End::Loaded);
        return;
    }
    if (pacing_->mayScroll()) {
        scroll();
        pacing_->scrolled(clock_.nowMs());
    }
}
