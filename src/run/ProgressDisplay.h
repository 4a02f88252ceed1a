#pragma once

#include <string>
#include <string_view>

class QLabel;
class QProgressBar;

// The run's progress: the bar over the status bar, and the first panel of the status bar,
// which always shows a prefix, the bar's value and " %".
class ProgressDisplay {
public:
    ProgressDisplay(QProgressBar* progressBar, QLabel* statusPanel1)
        : ProgressBar1_(progressBar), statusPanel1_(statusPanel1) {}

    // Sets the bar's value and shows it in the status panel after the prefix.
    void show(std::string_view prefix, int value);
    int value() const;
    int maximum() const;
    std::string statusText() const;

private:
    QProgressBar* ProgressBar1_;
    QLabel* statusPanel1_;
};
