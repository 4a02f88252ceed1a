#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "page/Browser.h"
#include "platform/Timer.h"
#include "run/LatestAsk.h"
#include "run/PickedGroup.h"
#include "run/Progress.h"

// Learns which group the user picked by reading the page: the number from the address when a
// page completes, and number, name and member count from the page's titles every 100 ms. It
// keeps them as the picked group, which the window's boxes show; what the user types into a box
// changes the picked group.
class GroupReader {
public:
    static constexpr int kReadEveryMs = 100;

    struct Events {
        // The picked group changed; the window's boxes show it.
        std::function<void(const PickedGroup&)> picked;
        // The back picture reset the progress.
        std::function<void(const Progress&)> progress;
        // A number key that was not one: the window beeps.
        std::function<void()> beep;
        // Enter in the number box: the start command.
        std::function<void()> start;
    };

    GroupReader(Browser& browser, Clock& clock, std::string memberPageUrl, Events events);

    // The group as the page shows it, or as the user typed it into the boxes.
    const PickedGroup& picked() const { return picked_; }

    // The page has completed loading at this address.
    void pageCompleted(const std::string& url);
    // The user typed into the boxes, which now show these texts: the picked group takes them, the
    // name cleaned of the characters a file name cannot hold.
    void boxesEdited(std::string number, std::string_view name, std::string memberCount);
    // A key typed into the number box; false when it is to be discarded. Enter starts a run.
    bool numberKeyTyped(char32_t key);
    // The back picture: the page goes back to the group list.
    void backToGroupList();
    // Stops reading the page, for good.
    void stop();

private:
    void readTitles();
    void pick(std::string number, std::string_view name, std::string memberCount);
    void tellPicked();

    Browser& browser_;
    std::string memberPageUrl_;
    Events events_;
    std::unique_ptr<Timer> reader_;
    PickedGroup picked_;

    // One title read at a time: a page that answers slowly is not asked again on every tick, and
    // an answer overtaken by a newer read is dropped.
    bool titlesPending_ = false;
    int titlesPendingTicks_ = 0;
    LatestAsk titleReads_;
};
