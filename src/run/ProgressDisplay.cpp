#include "run/ProgressDisplay.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "run/RunRules.h"

ProgressDisplay::ProgressDisplay(QProgressBar* progressBar, QLabel* statusPanel1)
    : progressBar_(progressBar),
      statusPanel1_(statusPanel1),
      minimum_(progressBar->minimum()),
      maximum_(progressBar->maximum()),
      value_(std::max(progressBar->value(), minimum_)) {}

void ProgressDisplay::show(std::string_view prefix, int value) {
    // As the bar itself does, a value out of its range leaves the value as it was.
    if (value >= minimum_ && value <= maximum_) {
        value_ = value;
        progressBar_->setValue(value);
    }
    statusPanel1_->setText(QString::fromStdString(::statusText(prefix, value)));
}

std::string ProgressDisplay::statusText() const {
    return statusPanel1_->text().toStdString();
}
