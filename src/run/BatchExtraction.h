#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page/Browser.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "results/BatchSummary.h"
#include "run/ExtractionRun.h"
#include "run/LatestAsk.h"
#include "run/PickedGroup.h"

// Runs the ticked groups of the account one after another, each as an ordinary run without a
// report of its own: it opens the group by a click on its chooser entry, as a person does, waits
// until the window shows the group, starts the run and, once its files are whole, waits at least
// two seconds before the next group, so that the service sees no more than a person clicking
// through. A cancel ends the batch after the current group. Today's service gives a group's
// members only to its owner and admins: once the first group the account only joined is refused,
// the batch asks for none of its other joined groups, and says so in their rows; where the service
// gives the first one, it reads them all. A login that runs out holds the batch
// after the current group until the user has logged in again and resumes it, or cancels it.
class BatchExtraction {
public:
    // What the batch needs of the window: the start command, a line for the status bar, and
    // what to do with the results once the batch is over.
    struct Window {
        std::function<void()> start;
        std::function<void(const std::string&)> showStatus;
        std::function<void(const std::vector<BatchGroupResult>&)> finished;
        // The login ran out: the batch waits for a resume or a cancel.
        std::function<void()> loginLost;
    };

    // The pause between two groups: reading many large groups quickly one after another draws
    // the service's refusals, so it is never shorter than two seconds. And how long a group may
    // take to show once clicked.
    static constexpr std::int64_t kShortestPauseMs = 2000;
    static constexpr std::int64_t kDefaultPauseMs = 5000;
    static constexpr std::int64_t kOpenLimitMs = 30000;
    // How often a chooser that the page is still building is looked at again.
    static constexpr std::int64_t kChooserRetryMs = 300;

    BatchExtraction(const PickedGroup& picked, ExtractionRun& run, Browser& browser, Clock& clock,
                    const WindowLife& life, Window window);
    ~BatchExtraction();

    void start(std::vector<ChooserGroup> groups);
    // Ends the batch once the current group's files are whole.
    void cancel();
    // Goes on after a lost login with the groups not done yet, the one it stopped in first.
    void resume();
    bool running() const { return step_ != Step::Idle; }
    // The pause between two groups, from the next pause on; kept no shorter than the shortest.
    void setPauseMs(std::int64_t pauseMs) { pauseMs_ = std::max(pauseMs, kShortestPauseMs); }
    std::int64_t pauseMs() const { return pauseMs_; }
    bool waitingForLogin() const { return step_ == Step::LoginLost; }
    // The account's role in the group: as the service's group list said, else as the chooser's
    // heading does.
    std::optional<GroupRole> roleOf(const ChooserGroup& group) const;
    // Groups without an outcome yet.
    std::size_t groupsLeft() const;

private:
    enum class Step { Idle, Opening, WaitingForGroup, Running, Pausing, LoginLost };

    void tick();
    void open();
    void clickEntry();
    void openNext();
    void runEnded(const ExtractionRun::RunEnd& end);
    void groupDone(BatchGroupResult result);
    void finish();
    void showStatus();
    void skipJoinedGroups();

    const PickedGroup& picked_;
    ExtractionRun& run_;
    Browser& browser_;
    Clock& clock_;
    const WindowLife& life_;
    Window window_;
    std::unique_ptr<Timer> timer_;

    std::vector<ChooserGroup> groups_;
    // The account's role in each group, from the service's group list or the chooser's headings.
    std::vector<std::optional<GroupRole>> roles_;
    // Whether the service gave the members of the first joined group the batch asked for.
    std::optional<bool> joinedGiven_;
    // One per group, in the groups' order, once the group has an outcome.
    std::vector<std::optional<BatchGroupResult>> results_;
    std::size_t current_ = 0;
    Step step_ = Step::Idle;
    std::int64_t pauseMs_ = kDefaultPauseMs;
    std::int64_t since_ = 0;
    bool cancelled_ = false;
    // Only the latest click's answer counts.
    LatestAsk clicks_;
    // A click on the chooser is on its way; the last one found the chooser still closed.
    bool clicking_ = false;
    bool chooserOpening_ = false;
    std::int64_t lastClick_ = 0;
};
