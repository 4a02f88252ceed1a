/*
 * Keeps the group number, name and member count fields in line with the page, and filters what is
 * typed into the number field. A finished page load puts in the number from the address;
 * Timer3Tick() then rereads the page's titles and overwrites all three fields with each answer it
 * accepts. titlesReadSerial_ marks the request whose answer still counts.
 */
#include "browser/GroupIdentification.h"

#include "browser/ProgressDisplay.h"
#include "browser/RunRules.h"
#include "page/PageText.h"
#include "platform/qt/FieldText.h"

namespace {

// A page that has not answered a title read within this many ticks is asked again.
constexpr int kTitleReadPatienceTicks = 20;

}  // namespace

GroupIdentification::GroupIdentification(Fields fields, Timer& Timer3, ProgressDisplay& progress,
                                         Browser& browser, Dialogs& dialogs, const WindowLife& life,
                                         std::string memberPageUrl,
                                         std::function<void()> startCommand)
    : fields_(fields),
      Timer3_(Timer3),
      progress_(progress),
      browser_(browser),
      dialogs_(dialogs),
      life_(life),
      memberPageUrl_(std::move(memberPageUrl)),
      startCommand_(std::move(startCommand)) {}

void GroupIdentification::DocumentComplete(const std::string& url) {
    setText(fields_.Combo1, groupNumberFromAddress(url));
}

void GroupIdentification::Timer3Tick() {
    // The tick that asks sets the age to 0, so the next 19 ticks return here while no answer
    // comes, and the 20th asks again.
    if (titlesReadPending_ && ++titlesReadAge_ < kTitleReadPatienceTicks) {
        return;
    }
    titlesReadPending_ = true;
    titlesReadAge_ = 0;
    const unsigned read = ++titlesReadSerial_;
    browser_.readGroupTitles([this, closing = life_.token(), read](const GroupTitles& titles) {
        // An answer to a request that has since been repeated has an older serial; dropping it
        // leaves the newer request pending.
        if (*closing || read != titlesReadSerial_) {
            return;
        }
        titlesReadPending_ = false;
        const GroupFields fields = readGroupFields(titles);
        setText(fields_.Combo1, fields.number);
        setText(fields_.Combo2, fields.name);
        setText(fields_.Combo3, fields.memberCount);
    });
}

void GroupIdentification::Combo2Change() {
    const std::string name = text(fields_.Combo2);
    const std::string cleaned = cleanGroupName(name, NameCleaning::WithoutQuestionMark);
    // Text that cleaning leaves as it is is not written back, so it causes no further change.
    if (cleaned != name) {
        setText(fields_.Combo2, cleaned);
    }
}

int GroupIdentification::Combo1KeyPress(int key) {
    constexpr int kEnter = 13;
    constexpr int kBackspace = 8;
    if (key == kEnter) {
        startCommand_();
    }
    // A refused key returns 0 and an accepted one returns itself. Enter also reaches this test
    // after starting the command and is refused by it.
    if ((key < '0' || key > '9') && key != kBackspace) {
        dialogs_.beep();
        return 0;
    }
    return key;
}

void GroupIdentification::Image5Click() {
    browser_.navigate(memberPageUrl_);
    setText(fields_.Combo1, "");
    setText(fields_.Combo3, "");
    Timer3_.setEnabled(true);
    progress_.show(kReadyPrefix, 0);
}
