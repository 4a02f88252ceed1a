#pragma once

#include <string>
#include <string_view>

class QLabel;
class QProgressBar;

// The run's progress, held here as a value: the bar over the status bar and the first panel of
// the status bar only show it. The panel always shows a prefix, the value and " %".
class ProgressDisplay {
public:
    ProgressDisplay(QProgressBar* progressBar, QLabel* statusPanel1);

    // Sets the value, which stays within the bar's range, and shows it in the status panel
    // after the prefix.
    void show(std::string_view prefix, int value);
    int value() const { return value_; }
    int maximum() const { return maximum_; }
    bool full() const { return value_ == maximum_; }
    std::string statusText() const;

private:
    QProgressBar* progressBar_;
    QLabel* statusPanel1_;
    int minimum_;
    int maximum_;
    int value_;
};
