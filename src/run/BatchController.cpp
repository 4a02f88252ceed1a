#include "run/BatchController.h"

#include <filesystem>

#include "platform/FilePath.h"
#include "platform/LocalTime.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

BatchController::BatchController(const PickedGroup& picked, ExtractionRun& run, Browser& browser,
                                 Clock& clock, const WindowLife& life, PageRest& pageRest,
                                 Setup setup, ScheduledReport scheduledReport, Window window)
    : run_(run),
      browser_(browser),
      clock_(clock),
      life_(life),
      pageRest_(pageRest),
      setup_(std::move(setup)),
      scheduledReport_(std::move(scheduledReport)),
      window_(std::move(window)),
      settings_(std::make_unique<SettingsStore>(setup_.appFolder)) {
    batch_ = std::make_unique<BatchExtraction>(
        picked, run_, browser_, clock_, life_,
        BatchExtraction::Window{
            .start = [this] { window_.startRun(); },
            .showStatus = [this](const std::string& text) { window_.showStatus(text); },
            .finished = [this](const std::vector<BatchGroupResult>& results) { ended(results); },
            .loginLost = [this] { loginLost(); },
        });
    schedule_ = std::make_unique<BatchSchedule>(
        clock_,
        BatchSchedule::Events{
            .busy =
                [this] { return batch_->running() || run_.stage() != ExtractionRun::Stage::Idle; },
            .startRound =
                [this](const std::vector<ChooserGroup>& groups) {
                    start(groups, settings_->settings().pauseSeconds);
                },
        });
    commandGone_ = clock_.createTimer(0, false, [this] {
        commandGone_->setEnabled(false);
        command_.reset();
        pageRest_.check();
    });
}

BatchController::~BatchController() = default;

bool BatchController::busy() const {
    return command_ || batch_->running() || run_.stage() != ExtractionRun::Stage::Idle;
}

void BatchController::start(std::vector<ChooserGroup> groups, int pauseSeconds) {
    pageRest_.wake();
    batch_->setPauseMs(std::int64_t{pauseSeconds} * 1000);
    batch_->start(std::move(groups));
}

bool BatchController::runCommand(std::vector<std::string> groups,
                                 std::function<void(const std::string&)> print,
                                 std::function<void(int)> done) {
    if (busy()) {
        return false;
    }
    const BatchSettings& settings = settings_->settings();
    if (groups.empty()) {
        groups = settings.groups;
    }
    command_ = std::make_unique<BatchCommand>(
        browser_, clock_, setup_.memberPageUrl, std::move(groups),
        BatchCommand::Events{
            .print = std::move(print),
            .start = [this, pauseSeconds = settings.pauseSeconds](
                         const std::vector<ChooserGroup>& chosen) { start(chosen, pauseSeconds); },
            .cancel = [this] { batch_->cancel(); },
            .describe = [](const BatchGroupResult& result) { return outcomeText(result); },
            .done =
                [this, done = std::move(done)](int exitCode) {
                    // A command that ends before its batch began leaves nothing behind.
                    if (!batch_->running()) {
                        commandGone_->setEnabled(true);
                    }
                    done(exitCode);
                },
        });
    pageRest_.wake();
    command_->begin();
    // A window open on a page that could not be reached loads nothing new by itself.
    if (command_ && pageUnreachable_) {
        command_->pageUnreachable();
    }
    return true;
}

void BatchController::pageCompleted() {
    pageUnreachable_ = false;
    if (command_) {
        command_->pageCompleted();
    }
}

void BatchController::pageUnreachable() {
    pageUnreachable_ = true;
    if (command_) {
        command_->pageUnreachable();
    }
}

void BatchController::serviceAnswered(const ServiceAnswer& answer) {
    if (command_) {
        command_->serviceAnswered(answer);
    }
}

// A lost login holds the batch until the user has logged in again and goes on; the command line
// has nobody to do so, and ends.
void BatchController::loginLost() {
    if (command_) {
        command_->loginLost();
        return;
    }
    window_.loginLost();
}

BatchEnding BatchController::summarise(const std::vector<BatchGroupResult>& results) const {
    BatchEnding ending;
    ending.results = results;
    const std::tm endedAt = localTime(clock_.wallTime());
    ending.summaryPath = detailsFilePath(setup_.appFolder, batchSummaryFileName(endedAt));
    const std::filesystem::path file = pathFromUtf8(ending.summaryPath);
    ending.problem = writeProblemText(writeBatchSummary(file, results), file.parent_path());
    // A round of the program's own schedule and one a timer started from the command line are
    // both scheduled rounds, after which the report falls due.
    if ((schedule_->repeating() || command_) && scheduledReport_) {
        ending.reportLine =
            scheduledReport_(setup_.appFolder, settings_->settings().report, endedAt);
    }
    return ending;
}

void BatchController::ended(const std::vector<BatchGroupResult>& results) {
    schedule_->roundEnded(results);
    pageRest_.check();
    window_.batchOver();
    if (life_.closing()) {
        return;
    }
    const BatchEnding ending = summarise(results);
    if (command_) {
        // The command's end may end the program; the command goes first.
        const std::unique_ptr<BatchCommand> command = std::move(command_);
        command->finished(ending.results, ending.summaryPath, ending.problem, ending.reportLine);
        return;
    }
    window_.showSummary(ending);
}
