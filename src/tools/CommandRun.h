#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Dialogs.h"
#include "platform/Result.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"

// What the commands of the File and Tools menus share while one of them runs. Commands that let
// events run (merges, conversions, the Tools entries) do not start a second time while one of
// them runs: the second click only beeps, as the hourglass on the start picture already shows
// the work.
class CommandGate {
public:
    CommandGate(Dialogs& dialogs, Clock& clock, const WindowLife& life,
                std::function<void(bool busy)> showBusy);

    bool running() const { return running_; }
    // Refuses, with a beep, while another command runs.
    bool refuseWhileRunning();

private:
    friend class CommandRun;

    Dialogs& dialogs_;
    Clock& clock_;
    const WindowLife& life_;
    std::function<void(bool)> showBusy_;
    bool running_ = false;
};

// One run of a command: marks the commands as running, shows the hourglass while asked to, and
// lets events run. Once the window is closing it touches nothing, as the window may be gone.
class CommandRun {
public:
    // Events are let run about this often during a long command.
    static constexpr std::int64_t kPumpIntervalMs = 15;

    explicit CommandRun(CommandGate& gate);
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    void busy(bool on);
    // False once the window is closing: the command must return at once.
    bool pump();
    bool pumpIfDue();
    // Writes on a worker thread, letting events run meanwhile, as flushing a large file to a slow
    // disk can take longer than the window may wait. Nothing when the window closed meanwhile,
    // else the write's result.
    std::optional<Result<void>> replaceFile(const std::string& path, std::string_view bytes);

private:
    CommandGate& gate_;
    std::shared_ptr<const bool> closing_;
    std::int64_t lastPump_;
    bool busy_ = false;
};
