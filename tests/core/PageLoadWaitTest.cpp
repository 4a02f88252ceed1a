#include "run/PageLoadWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/FakeBrowser.h"
#include "fakes/FakeClock.h"

namespace {

using State = PageLoadWait::State;
using End = PageLoadWait::End;

constexpr const char* kGroup = "123456";

// A page of group 123456 that shows 30 members once it shows a count, the answers the member
// service gave it, and the wait over them, counting how often it told its end.
struct World {
    World() {
        browser.showGroupPage(std::string("https://qun.example/member.html#gid=") + kGroup,
                              std::string("测试群(") + kGroup + ")", "群成员人数: 30/500");
        browser.loadedRows = 0;
    }

    // The page shows no count yet, as right after a group is opened.
    void countWait() {
        browser.bodyText = "加载中";
        wait.begin(kGroup);
    }
    void pacing() { wait.begin(kGroup); }
    void hear(const ServiceAnswer& answer) {
        answers.add(answer);
        wait.answerHeard(answer);
    }
    void hearMembers(int errorCode) {
        ServiceAnswer answer;
        answer.group = kGroup;
        answer.first = 0;
        answer.last = 20;
        answer.errorCode = errorCode;
        if (errorCode == 0) {
            answer.count = 30;
            answer.returned = 21;
        }
        hear(answer);
    }
    // The page sends its request for the group's first members; the answer is on its way.
    void hearAsked() {
        ServiceAnswer request;
        request.group = kGroup;
        request.first = 0;
        request.last = 20;
        request.answered = false;
        hear(request);
    }
    void otherGroupShown() { browser.url = "https://qun.example/member.html#gid=654321"; }

    FakeBrowser browser;
    FakeClock clock;
    MemberAnswers answers;
    int endsTold = 0;
    PageLoadWait wait{
        browser, clock, answers,
        PageLoadWait::Events{.scrolled = {}, .ended = [this] { ++endsTold; }, .log = {}}};
};

// The wait's own poll runs this often; an end known on an event is told by then.
constexpr std::int64_t kNextBeatMs = 20;

}  // namespace

TEST(PageLoadWait, MovesBetweenItsStatesOnlyAsItsEventsSay) {
    const struct {
        const char* what;
        std::function<void(World&)> from;
        std::function<void(World&)> event;
        State state;
        End why;
        int endsTold;
    } moves[] = {
        {"begin, the page shows no count yet", [](World&) {}, [](World& w) { w.countWait(); },
         State::WaitingForCount, End::None, 0},
        {"the count wait asks again while it may", [](World& w) { w.countWait(); },
         [](World& w) { w.clock.advance(PageLoadWait::kPageReadLimitMs - 200); },
         State::WaitingForCount, End::None, 0},
        {"begin, the page shows its count", [](World&) {}, [](World& w) { w.pacing(); },
         State::Pacing, End::None, 0},
        {"a count shows during the count wait", [](World& w) { w.countWait(); },
         [](World& w) {
             w.browser.bodyText = "群成员人数: 30/500";
             w.clock.advance(200);
         },
         State::Pacing, End::None, 0},
        {"no count within the page-read limit", [](World& w) { w.countWait(); },
         [](World& w) { w.clock.advance(PageLoadWait::kPageReadLimitMs + 200); }, State::Over,
         End::NoCount, 1},
        {"a page that cannot be read", [](World& w) { w.browser.bodyText.reset(); },
         [](World& w) { w.wait.begin(kGroup); }, State::Over, End::NoCount, 1},
        {"the service refuses during the count wait", [](World& w) { w.countWait(); },
         [](World& w) { w.hearMembers(7); }, State::Over, End::Refused, 1},
        {"the page goes during the count wait: known at once", [](World& w) { w.countWait(); },
         [](World& w) { w.wait.pageGone(); }, State::Ending, End::PageGone, 0},
        {"... and told on the next beat",
         [](World& w) {
             w.countWait();
             w.wait.pageGone();
         },
         [](World& w) { w.clock.advance(kNextBeatMs); }, State::Over, End::PageGone, 1},
        {"every member is there", [](World& w) { w.pacing(); },
         [](World& w) {
             w.browser.loadedRows = 30;
             w.clock.advanceUntil([&w] { return w.endsTold > 0; }, 60000);
         },
         State::Over, End::Loaded, 1},
        {"the service refuses while the page loads", [](World& w) { w.pacing(); },
         [](World& w) { w.hearMembers(7); }, State::Over, End::Refused, 1},
        {"the page goes while it loads: told at once", [](World& w) { w.pacing(); },
         [](World& w) { w.wait.pageGone(); }, State::Over, End::PageGone, 1},
        {"another group shows: told on the wait's poll", [](World& w) { w.pacing(); },
         [](World& w) {
             w.otherGroupShown();
             w.clock.advance(kNextBeatMs);
         },
         State::Over, End::GroupSwitched, 1},
        {"another group shows, seen on an answer", [](World& w) { w.pacing(); },
         [](World& w) {
             w.otherGroupShown();
             w.hearMembers(0);
         },
         State::Ending, End::GroupSwitched, 0},
        {"a switched group ends so however the page goes after",
         [](World& w) {
             w.pacing();
             w.otherGroupShown();
             w.hearMembers(0);
         },
         [](World& w) { w.wait.pageGone(); }, State::Over, End::GroupSwitched, 1},
        {"an end is told only once",
         [](World& w) {
             w.pacing();
             w.wait.pageGone();
         },
         [](World& w) {
             w.wait.pageGone();
             w.hearMembers(7);
             w.clock.advance(PageLoadWait::kScrollerMs * 3);
         },
         State::Over, End::PageGone, 1},
        {"stop during the count wait", [](World& w) { w.countWait(); },
         [](World& w) {
             w.wait.stop();
             w.clock.advance(PageLoadWait::kPageReadLimitMs + 200);
         },
         State::Idle, End::None, 0},
        {"stop while the page loads", [](World& w) { w.pacing(); },
         [](World& w) {
             w.wait.stop();
             w.browser.loadedRows = 30;
             w.clock.advance(PageLoadWait::kScrollerMs * 3);
         },
         State::Idle, End::None, 0},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        World world;
        move.from(world);
        move.event(world);
        EXPECT_EQ(world.wait.state(), move.state);
        EXPECT_EQ(world.wait.why(), move.why);
        EXPECT_EQ(world.endsTold, move.endsTold);
        EXPECT_EQ(world.wait.waiting(), move.state == State::WaitingForCount ||
                                            move.state == State::Pacing ||
                                            move.state == State::Ending);
    }
}

// A wait begun afresh forgets how the last one ended and what it found.
TEST(PageLoadWait, BeginsAfreshAfterAnEnd) {
    World world;
    world.pacing();
    world.otherGroupShown();
    world.clock.advance(kNextBeatMs);
    ASSERT_TRUE(world.wait.groupSwitched());
    world.browser.url = std::string("https://qun.example/member.html#gid=") + kGroup;
    world.wait.begin(kGroup);
    EXPECT_EQ(world.wait.state(), State::Pacing);
    EXPECT_EQ(world.wait.why(), End::None);
    EXPECT_FALSE(world.wait.groupSwitched());
    EXPECT_EQ(world.wait.scrollerTicks(), 0);
}

// A service that takes its time: a request heard on its way is waited for to the page-read limit,
// even once the wait has gone by the page's texts for want of answers, and what its answer says
// is taken when it comes: its count, or its refusal, told at once. Without a request heard, the
// silence ends the wait as before, as a page that was given no count.
TEST(PageLoadWait, ASlowAnswerIsWaitedForAndTakenWhenItComes) {
    constexpr std::int64_t kSlowMs = 8000;
    static_assert(kSlowMs > PageLoadWait::kAnswerSilenceMs + PageLoadWait::kCountAfterAnswersMs);
    static_assert(kSlowMs < PageLoadWait::kPageReadLimitMs);
    const struct {
        const char* what;
        bool requestHeard;
        int errorCode;  // of the answer that comes after kSlowMs
        State state;
        End why;
    } cases[] = {
        {"its count", true, 0, State::Pacing, End::None},
        {"its refusal", true, 7, State::Over, End::Refused},
        {"no request heard: the silence is the end", false, 0, State::Over, End::NoCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.answers.add([] {
            ServiceAnswer other;  // the page asks the service: its answers are listened for
            other.group = "654321";
            other.first = 0;
            other.errorCode = 0;
            other.count = 9;
            other.returned = 9;
            return other;
        }());
        world.countWait();
        if (c.requestHeard) {
            world.hearAsked();
        }
        world.clock.advance(kSlowMs);
        if (c.requestHeard) {
            ASSERT_EQ(world.wait.state(), State::WaitingForCount);
        }
        if (world.wait.waiting()) {
            world.hearMembers(c.errorCode);
            world.clock.advance(kNextBeatMs);
        }
        EXPECT_EQ(world.wait.state(), c.state);
        EXPECT_EQ(world.wait.why(), c.why);
        if (c.state == State::Pacing) {
            EXPECT_EQ(world.wait.memberCount(), 30);
            EXPECT_TRUE(world.wait.byAnswers());
        }
    }
}

// A request that is never answered is given up at the page-read limit, as answers that stopped
// without a count.
TEST(PageLoadWait, ARequestNeverAnsweredEndsAtThePageReadLimit) {
    World world;
    world.answers.add([] {
        ServiceAnswer other;
        other.group = "654321";
        other.first = 0;
        other.errorCode = 0;
        other.count = 9;
        other.returned = 9;
        return other;
    }());
    world.countWait();
    world.hearAsked();
    world.clock.advance(PageLoadWait::kPageReadLimitMs - 200);
    EXPECT_EQ(world.wait.state(), State::WaitingForCount);
    world.clock.advance(400);
    EXPECT_EQ(world.wait.why(), End::NoCount);
    ASSERT_TRUE(world.wait.refusal());
    EXPECT_EQ(world.wait.refusal()->kind, Refusal::Kind::NoCount);
}
