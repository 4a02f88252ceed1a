#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakeClock.h"
#include "program/CaptionLayout.h"
#include "run/BoxQueue.h"
#include "run/NumberHistory.h"
#include "run/TrayNotes.h"

namespace {

std::vector<std::string> numbered(int count) {
    std::vector<std::string> numbers;
    for (int i = 1; i <= count; ++i) {
        numbers.push_back(std::to_string(i));
    }
    return numbers;
}

}  // namespace

TEST(NumberHistory, TheStartedNumberGoesFirstOnceAndTheHistoryStaysTwentyLong) {
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string number;
        std::optional<std::size_t> earlier;
        std::vector<std::string> after;
    } cases[] = {
        {"an empty history", {}, "5", std::nullopt, {"5"}},
        {"a new number", {"1", "2"}, "3", std::nullopt, {"3", "1", "2"}},
        {"a number listed further down", {"1", "2", "3"}, "3", 2, {"3", "1", "2"}},
        {"the number already first", {"1", "2"}, "1", 0, {"1", "2"}},
        {"numbers are matched whole", {"12", "123"}, "1", std::nullopt, {"1", "12", "123"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NumberHistory history(c.before);
        EXPECT_EQ(history.putFirst(c.number), c.earlier);
        EXPECT_EQ(history.numbers(), c.after);
    }

    NumberHistory full(numbered(20));
    EXPECT_EQ(full.putFirst("new"), std::nullopt);
    ASSERT_EQ(full.numbers().size(), 20u);
    EXPECT_EQ(full.numbers().front(), "new");
    EXPECT_EQ(full.numbers().back(), "19");
    // A number of a full history moves up without pushing the oldest out.
    EXPECT_EQ(full.putFirst("19"), 19u);
    EXPECT_EQ(full.numbers().back(), "18");
    EXPECT_EQ(full.numbers().size(), 20u);
}

TEST(NumberHistory, AListLongerThanTheHistoryLosesTheEntryBeyondIt) {
    EXPECT_EQ(NumberHistory::entryBeyond(0), std::nullopt);
    EXPECT_EQ(NumberHistory::entryBeyond(20), std::nullopt);
    EXPECT_EQ(NumberHistory::entryBeyond(21), 20u);
}

class BoxQueueTest : public ::testing::Test {
protected:
    FakeClock clock;
    WindowLife life;
    std::vector<std::string> events;
    BoxQueue boxes{clock, life, [this](const RunMessage& message) {
                       events.push_back("open " + message.text);
                       if (whileOpen) {
                           whileOpen();
                       }
                   }};
    std::function<void()> whileOpen;

    std::function<void()> closedNote(const std::string& text) {
        return [this, text] { events.push_back("closed " + text); };
    }
};

TEST_F(BoxQueueTest, BoxesOpenFromTheEventLoopOneATimeInTheOrderAsked) {
    boxes.ask({"a", "提示"}, closedNote("a"));
    boxes.ask({"b", "提示"});
    // Nothing opens inside the call that asks for it.
    EXPECT_TRUE(events.empty());
    clock.advance(1);
    EXPECT_EQ(events, (std::vector<std::string>{"open a", "closed a"}));
    clock.advance(1);
    clock.advance(1);
    EXPECT_EQ(events, (std::vector<std::string>{"open a", "closed a", "open b"}));
}

TEST_F(BoxQueueTest, ABoxAskedForWhileOneIsOpenWaitsForTheNextTurn) {
    whileOpen = [this] {
        whileOpen = nullptr;
        boxes.ask({"second", "提示"});
        events.push_back("asked");
    };
    boxes.ask({"first", "提示"});
    clock.advance(1);
    EXPECT_EQ(events, (std::vector<std::string>{"open first", "asked"}));
    clock.advance(1);
    EXPECT_EQ(events, (std::vector<std::string>{"open first", "asked", "open second"}));
}

TEST_F(BoxQueueTest, NoBoxOpensAndNoClosingRunsOnceTheWindowCloses) {
    whileOpen = [this] { life.close(); };
    boxes.ask({"open when closing", "提示"}, closedNote("first"));
    boxes.ask({"never", "提示"}, closedNote("never"));
    clock.advance(1);
    clock.advance(1);
    EXPECT_EQ(events, (std::vector<std::string>{"open open when closing"}));
}

TEST_F(BoxQueueTest, StoppedBoxesAreDropped) {
    boxes.ask({"dropped", "提示"});
    boxes.stop();
    clock.advance(1);
    EXPECT_TRUE(events.empty());
}

// With the window design's places, start-up leaves every caption and mark 30 twips below the top
// of the boxes (270 against 240). The number's mark follows its caption's place before the
// captions are aligned, and the member count's mark only moves down.
TEST(CaptionLayout, StartUpLowersTheMarksThenSetsEveryCaptionOnItsBoxsLine) {
    using Tops = CaptionLayout::Tops;
    const struct {
        const char* name;
        Tops design;
        int numberBoxTop;
        Tops marksLowered;
        Tops aligned;
    } cases[] = {
        {"the window design",
         {240, 240, 240, 240, 240},
         240,
         {240, 270, 240, 270, 240},
         {270, 270, 270, 270, 270}},
        {"captions away from their boxes",
         {100, 0, 300, 50, 400},
         240,
         {100, 330, 300, 80, 400},
         {270, 330, 270, 80, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tops lowered = CaptionLayout::marksLowered(c.design);
        EXPECT_EQ(lowered, c.marksLowered);
        EXPECT_EQ(CaptionLayout::captionsAligned(lowered, c.numberBoxTop), c.aligned);
    }
}

class TrayNotesTest : public ::testing::Test {
protected:
    bool available = true;
    std::vector<std::string> events;
    std::vector<TrayMessage> messages;
    TrayNotes tray{TrayNotes::Icon{
        .available = [this] { return available; },
        .show =
            [this](const TrayMessage& message) {
                events.emplace_back("show");
                messages.push_back(message);
            },
        .hide = [this] { events.emplace_back("hide"); },
    }};
};

constexpr const char* kLoginLostTitle = "批量提取已暂停";
constexpr const char* kLoginLostText =
    "登录已过期。请在主窗口的页面上重新登录，再在批量提取窗口里点“继续”。";

// The icon shows only with a message, and a batch's end takes it away; the report written as a
// batch ends comes after that, and stays until the next batch is over.
TEST_F(TrayNotesTest, TheIconShowsOnlyWithAMessageAndGoesWhenTheBatchIsOver) {
    EXPECT_EQ(TrayNotes::toolTip(), "Orvanta 专业版");
    tray.batchOver();
    tray.reportWritten("");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tray.shown());

    tray.loginLost();
    EXPECT_TRUE(tray.shown());
    tray.batchOver();
    EXPECT_FALSE(tray.shown());
    tray.reportWritten("成员报告已写入“报告.xlsx”");
    EXPECT_TRUE(tray.shown());
    tray.batchOver();
    tray.batchOver();

    EXPECT_EQ(events, (std::vector<std::string>{"show", "hide", "show", "hide"}));
    EXPECT_EQ(messages,
              (std::vector<TrayMessage>{{kLoginLostTitle, kLoginLostText, true},
                                        {"成员报告", "成员报告已写入“报告.xlsx”", false}}));
}

// Where the desktop has no tray that shows messages, the icon never shows; the desktop is asked
// again each time, as a tray may come once the session has started.
TEST_F(TrayNotesTest, WithoutATrayForMessagesNothingShowsUntilOneComes) {
    available = false;
    tray.loginLost();
    tray.reportWritten("成员报告已写入");
    tray.batchOver();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tray.shown());

    available = true;
    tray.loginLost();
    EXPECT_EQ(messages, (std::vector<TrayMessage>{{kLoginLostTitle, kLoginLostText, true}}));
}
