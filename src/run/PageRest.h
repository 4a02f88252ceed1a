#pragma once

#include <functional>
#include <memory>

#include "page/Browser.h"
#include "platform/Timer.h"

// Lets the page rest while nobody can see it and the program needs nothing of it: the window
// hidden (in the tray) or minimised, with no run, batch or other window of the program going.
// Whatever is about to need the page wakes it first; once that has ended, the page rests again.
class PageRest {
public:
    // `busy` says whether the program needs the page now.
    PageRest(Browser& browser, Clock& clock, std::function<bool()> busy);

    // Whether the window can be seen: shown, and not minimised.
    void windowSeen(bool seen);
    // Something is about to ask the page: it wakes at once.
    void wake();
    // Something that needed the page may have ended: the page rests once events have run, if
    // nothing needs it by then.
    void check();
    bool resting() const { return resting_; }

private:
    void decide();

    Browser& browser_;
    std::function<bool()> busy_;
    // A window that has never been shown has not gone to the tray: it runs a batch of the command
    // line, or is about to be shown.
    bool seen_ = true;
    bool resting_ = false;
    std::unique_ptr<Timer> check_;
};
