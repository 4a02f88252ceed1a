#include "run/TrayNotes.h"

#include "Settings.h"

TrayNotes::TrayNotes(Icon icon) : icon_(std::move(icon)) {}

std::string TrayNotes::toolTip() {
    return std::string(kApplicationTitle);
}

void TrayNotes::loginLost() {
    show({"批量提取已暂停", "登录已过期。请在主窗口的页面上重新登录，再在批量提取窗口里点“继续”。",
          true});
}

void TrayNotes::reportWritten(const std::string& line) {
    if (!line.empty()) {
        show({"成员报告", line, false});
    }
}

void TrayNotes::batchOver() {
    if (shown_) {
        shown_ = false;
        icon_.hide();
    }
}

void TrayNotes::show(const TrayMessage& message) {
    if (!icon_.available || !icon_.available()) {
        return;
    }
    shown_ = true;
    icon_.show(message);
}
