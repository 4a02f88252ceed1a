#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page/Browser.h"
#include "platform/Timer.h"
#include "results/BatchSummary.h"
#include "run/LatestAsk.h"

// The batch of the command line (`orvanta --batch`), for a timer with nobody at a window: it
// waits for the saved login to open the member page, runs the groups asked for (or the groups
// ticked last in the batch window) as the batch window would, prints one line per group and the
// summary's path, and ends with an exit code.
class BatchCommand {
public:
    // The exit codes.
    static constexpr int kAllComplete = 0;
    static constexpr int kCouldNotStart = 1;
    static constexpr int kSomeNotComplete = 2;
    static constexpr int kLoginRanOut = 3;
    static constexpr int kNotLoggedIn = 4;
    static constexpr int kPageUnreachable = 5;

    // How long the page may take to show a login, and how often the chooser is read meanwhile.
    static constexpr std::int64_t kLoginLimitMs = 60'000;
    static constexpr int kLookEveryMs = 500;
    static constexpr int kChooserReads = 20;
    // A member page that cannot be reached is tried this many times, this long apart, as the
    // network may come up a little after a timer starts the command.
    static constexpr int kLoadTries = 3;
    static constexpr std::int64_t kRetryAfterMs = 5'000;

    struct Events {
        // A line for standard output.
        std::function<void(const std::string&)> print;
        // Runs these groups as a batch.
        std::function<void(const std::vector<ChooserGroup>&)> start;
        // Ends the batch after the current group.
        std::function<void()> cancel;
        // How a group's outcome is worded, as the summary words it.
        std::function<std::string(const BatchGroupResult&)> describe;
        // The command is over, with this exit code.
        std::function<void(int exitCode)> done;
    };

    BatchCommand(Browser& browser, Clock& clock, std::string memberPageUrl,
                 std::vector<std::string> groupNumbers, Events events);

    void begin();
    // The member page has loaded.
    void pageCompleted();
    // The member page could not be loaded at all.
    void pageUnreachable();
    // An answer of the member service to the page; a refused group list is the page's login.
    void serviceAnswered(const ServiceAnswer& answer);
    // The batch held on a lost login: with nobody to log in again, it ends.
    void loginLost();
    // The batch is over; its summary went to `summaryPath`, or could not, for `problem`.
    // A report written after the round is named by `reportLine`, when there is one.
    void finished(const std::vector<BatchGroupResult>& results, const std::string& summaryPath,
                  const std::string& problem, const std::string& reportLine = {});

private:
    void look();
    void readChooser();
    void startWith(const std::vector<ChooserGroup>& chooser);
    void endWithoutLogin();
    void endUnreachable();
    void end(int exitCode);

    Browser& browser_;
    Clock& clock_;
    std::string memberPageUrl_;
    std::vector<std::string> numbers_;
    Events events_;
    std::unique_ptr<Timer> timer_;
    std::int64_t since_ = 0;
    int chooserReadsLeft_ = kChooserReads;
    int failedLoads_ = 0;
    bool lastLoadFailed_ = false;
    std::optional<std::int64_t> retryAt_;
    bool reading_ = false;
    bool started_ = false;
    bool loginLost_ = false;
    bool ended_ = false;
    LatestAsk chooserReads_;
};
