#include "run/PageRest.h"

PageRest::PageRest(Browser& browser, Clock& clock, std::function<bool()> busy)
    : browser_(browser),
      busy_(std::move(busy)),
      check_(clock.createTimer(0, false, [this] { decide(); })) {}

void PageRest::windowSeen(bool seen) {
    seen_ = seen;
    if (seen) {
        wake();
    } else {
        check();
    }
}

void PageRest::wake() {
    if (resting_) {
        resting_ = false;
        browser_.setResting(false);
    }
}

void PageRest::check() {
    check_->setEnabled(true);
}

void PageRest::decide() {
    check_->setEnabled(false);
    const bool rest = !seen_ && !(busy_ && busy_());
    if (rest != resting_) {
        resting_ = rest;
        browser_.setResting(rest);
    }
}
