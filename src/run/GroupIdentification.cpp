#include "run/GroupIdentification.h"

#include "page/PageText.h"
#include "platform/qt/FieldText.h"
#include "run/ProgressDisplay.h"
#include "run/RunRules.h"

namespace {

// A page that has not answered a title read within this many ticks is asked again.
constexpr int kTitleReadPatienceTicks = 20;

}  // namespace

GroupIdentification::GroupIdentification(Fields fields, Timer& pageReaderTimer,
                                         ProgressDisplay& progress, Browser& browser,
                                         Dialogs& dialogs, const WindowLife& life,
                                         std::string memberPageUrl,
                                         std::function<void()> startCommand)
    : fields_(fields),
      Timer3_(pageReaderTimer),
      progress_(progress),
      browser_(browser),
      dialogs_(dialogs),
      life_(life),
      memberPageUrl_(std::move(memberPageUrl)),
      startCommand_(std::move(startCommand)) {}

void GroupIdentification::boxEdited() {
    if (showing_) {
        return;  // the boxes showing the picked group
    }
    pick(text(fields_.groupNumberBox), text(fields_.groupNameBox), text(fields_.memberCountBox));
}

void GroupIdentification::pick(std::string number, std::string_view name, std::string memberCount) {
    picked_.number = std::move(number);
    picked_.name = cleanGroupName(name, NameCleaning::WithoutQuestionMark);
    picked_.memberCount = std::move(memberCount);
    show();
}

void GroupIdentification::show() {
    showing_ = true;
    setText(fields_.groupNumberBox, picked_.number);
    setText(fields_.groupNameBox, picked_.name);
    setText(fields_.memberCountBox, picked_.memberCount);
    showing_ = false;
}

void GroupIdentification::DocumentComplete(const std::string& url) {
    picked_.pageUrl = url;
    picked_.number = groupNumberFromAddress(url);
    show();
}

void GroupIdentification::readPickedGroup() {
    if (titlesReadPending_ && ++titlesReadAge_ < kTitleReadPatienceTicks) {
        return;
    }
    titlesReadPending_ = true;
    titlesReadAge_ = 0;
    const unsigned read = ++titlesReadSerial_;
    browser_.readGroupTitles([this, closing = life_.token(), read](const GroupTitles& titles) {
        if (*closing || read != titlesReadSerial_) {
            return;
        }
        titlesReadPending_ = false;
        const GroupFields fields = readGroupFields(titles);
        pick(fields.number, fields.name, fields.memberCount);
    });
}

int GroupIdentification::numberBoxKeyPress(int key) {
    constexpr int kEnter = 13;
    constexpr int kBackspace = 8;
    if (key == kEnter) {
        startCommand_();
    }
    if ((key < '0' || key > '9') && key != kBackspace) {
        dialogs_.beep();
        return 0;
    }
    return key;
}

void GroupIdentification::backToGroupList() {
    browser_.navigate(memberPageUrl_);
    picked_.number.clear();
    picked_.memberCount.clear();
    show();
    Timer3_.setEnabled(true);
    progress_.show(kReadyPrefix, 0);
}
