#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/BatchSummary.h"
#include "page/Browser.h"
#include "platform/Timer.h"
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

    // How long the page may take to show a login, and how often the chooser is read meanwhile.
    static constexpr std::int64_t kLoginLimitMs = 60'000;
    static constexpr int kLookEveryMs = 500;
    static constexpr int kChooserReads = 20;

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

    BatchCommand(Browser& browser, Clock& clock, std::vector<std::string> groupNumbers,
                 Events events);

    void begin();
    // The batch held on a lost login: with nobody to log in again, it ends.
    void loginLost();
    // The batch is over; its summary went to `summaryPath`, or could not, for `problem`.
    void finished(const std::vector<BatchGroupResult>& results, const std::string& summaryPath,
                  const std::string& problem);

private:
    void look();
    void readChooser();
    void startWith(const std::vector<ChooserGroup>& chooser);
    void end(int exitCode);

    Browser& browser_;
    Clock& clock_;
    std::vector<std::string> numbers_;
    Events events_;
    std::unique_ptr<Timer> timer_;
    std::int64_t since_ = 0;
    int chooserReadsLeft_ = kChooserReads;
    bool reading_ = false;
    bool started_ = false;
    bool loginLost_ = false;
    bool ended_ = false;
    LatestAsk chooserReads_;
};
