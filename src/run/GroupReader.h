#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "page/Browser.h"
#include "platform/Timer.h"
#include "run/PickedGroup.h"
#include "run/Progress.h"

// Learns which group the user picked from what the page tells: the number from the address when
// a page completes, and number, name and member count from the page's titles whenever they
// change. It keeps them as the picked group, which the window's boxes show; what the user types
// into a box changes the picked group, until the page's group comes back into the boxes a moment
// later, as the page's titles always win.
class GroupReader {
public:
    // How soon the page's group comes back into the boxes after they were written otherwise.
    static constexpr int kPageWinsAfterMs = 100;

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
    // The page told the texts of its titles, which have changed.
    void titlesTold(const GroupTitles& titles);
    // The user typed into the boxes, which now show these texts: the picked group takes them, the
    // name cleaned of the characters a file name cannot hold.
    void boxesEdited(std::string number, std::string_view name, std::string memberCount);
    // A key typed into the number box; false when it is to be discarded. Enter starts a run.
    bool numberKeyTyped(char32_t key);
    // The back picture: the page goes back to the group list.
    void backToGroupList();
    // Stops following the page, until the back picture.
    void stop();

private:
    void pick(std::string number, std::string_view name, std::string memberCount);
    void pickPageTitles();
    void tellPicked();
    // The boxes were written otherwise than from the page's titles: those come back soon.
    void pageWinsSoon();

    Browser& browser_;
    std::string memberPageUrl_;
    Events events_;
    PickedGroup picked_;
    // The titles as the page told them last; a page that has told nothing has none.
    GroupTitles pageTitles_;
    bool following_ = true;
    std::unique_ptr<Timer> pageWins_;
};
