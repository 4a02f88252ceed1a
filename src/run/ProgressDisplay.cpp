#include "run/ProgressDisplay.h"

#include <QLabel>
#include <QProgressBar>

#include "run/RunRules.h"

void ProgressDisplay::show(std::string_view prefix, int value) {
    ProgressBar1_->setValue(value);
    statusPanel1_->setText(QString::fromStdString(::statusText(prefix, value)));
}

int ProgressDisplay::value() const {
    return ProgressBar1_->value();
}

int ProgressDisplay::maximum() const {
    return ProgressBar1_->maximum();
}

std::string ProgressDisplay::statusText() const {
    return statusPanel1_->text().toStdString();
}
