#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "run/Progress.h"

class QLabel;
class QProgressBar;

// The window's bar and the first panel of its status bar, showing the progress that the run and
// the group reader give. A climb under "提取进度 " is shown as the bar running up quickly, in at
// most kClimbMs; every other value shows at once.
class ProgressView {
public:
    static constexpr int kClimbMs = 150;

    ProgressView(QProgressBar* bar, QLabel* panel, Clock& clock);

    void show(const Progress& progress);
    // Runs `then` once the bar shows the latest progress given: at once, or when its climb ends.
    void whenShown(std::function<void()> then);
    // What the bar and the panel show now.
    const Progress& shown() const { return shown_; }
    std::string statusText() const;

private:
    void display(const Progress& progress);
    void climb();
    void settled();

    QProgressBar* bar_;
    QLabel* panel_;
    Clock& clock_;
    std::unique_ptr<Timer> climber_;
    Progress shown_;
    Progress target_;
    int climbFrom_ = 0;
    std::int64_t climbSince_ = 0;
    std::vector<std::function<void()>> whenShown_;
};
