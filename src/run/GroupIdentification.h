#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "run/GroupBoxes.h"
#include "run/PickedGroup.h"

class QComboBox;
class ProgressDisplay;

// Learns which group the user picked by reading the page: the number from the address when a
// page completes, and number, name and member count from the page's titles every 100 ms. It
// keeps them as the picked group, which the window's boxes show; what the user types into a box
// changes the picked group. Also the key filter of the number box and the back picture.
class GroupIdentification {
public:
    using Fields = GroupBoxes;

    GroupIdentification(Fields fields, Timer& pageReaderTimer, ProgressDisplay& progress,
                        Browser& browser, Dialogs& dialogs, const WindowLife& life,
                        std::string memberPageUrl, std::function<void()> startCommand);

    // The group as the page shows it, or as the user typed it into the boxes.
    const PickedGroup& picked() const { return picked_; }

    void DocumentComplete(const std::string& url);
    // A box was changed other than to show the picked group, by the user typing into it: the
    // picked group takes what the boxes show, the name cleaned of the characters a file name
    // cannot hold.
    void boxEdited();
    void readPickedGroup();
    // Returns the key to let through, 0 to discard it.
    int numberBoxKeyPress(int key);
    void backToGroupList();

private:
    // Keeps the group as the picked one, its name cleaned of the characters a file name cannot
    // hold, and shows it.
    void pick(std::string number, std::string_view name, std::string memberCount);
    // Shows the picked group in the boxes.
    void show();

    Fields fields_;
    Timer& Timer3_;
    ProgressDisplay& progress_;
    Browser& browser_;
    Dialogs& dialogs_;
    const WindowLife& life_;
    std::string memberPageUrl_;
    std::function<void()> startCommand_;
    PickedGroup picked_;
    bool showing_ = false;

    // One title read at a time: a page that answers slowly is not asked again on every tick,
    // and an answer overtaken by a newer read is dropped.
    bool titlesReadPending_ = false;
    int titlesReadAge_ = 0;
    unsigned titlesReadSerial_ = 0;
};
