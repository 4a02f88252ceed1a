#include "tools/CommandRun.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"

CommandGate::CommandGate(Dialogs& dialogs, Clock& clock, const WindowLife& life,
                         std::function<void(bool busy)> showBusy)
    : dialogs_(dialogs), clock_(clock), life_(life), showBusy_(std::move(showBusy)) {}

bool CommandGate::refuseWhileRunning() {
    if (running_) {
        dialogs_.beep();
    }
    return running_;
}

CommandRun::CommandRun(CommandGate& gate)
    : gate_(gate), closing_(gate.life_.token()), lastPump_(gate.clock_.nowMs()) {
    gate_.running_ = true;
}

CommandRun::~CommandRun() {
    if (*closing_) {
        return;
    }
    busy(false);
    gate_.running_ = false;
}

void CommandRun::busy(bool on) {
    if (on != busy_ && gate_.showBusy_) {
        gate_.showBusy_(on);
    }
    busy_ = on;
}

bool CommandRun::pump() {
    gate_.clock_.processPending();
    if (*closing_) {
        return false;
    }
    lastPump_ = gate_.clock_.nowMs();
    return true;
}

bool CommandRun::pumpIfDue() {
    return gate_.clock_.nowMs() - lastPump_ < kPumpIntervalMs || pump();
}

std::optional<Result<void>> CommandRun::replaceFile(const std::string& path,
                                                    std::string_view bytes) {
    auto writing =
        std::async(std::launch::async, [&] { return ::replaceFile(pathFromUtf8(path), bytes); });
    const auto untilDue = [this] {
        return std::chrono::milliseconds(std::clamp<std::int64_t>(
            kPumpIntervalMs - (gate_.clock_.nowMs() - lastPump_), 1, kPumpIntervalMs));
    };
    while (writing.wait_for(untilDue()) != std::future_status::ready) {
        if (!pump()) {
            writing.wait();
            return std::nullopt;
        }
    }
    return writing.get();
}
