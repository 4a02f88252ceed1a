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
    picked_.number = text(fields_.groupNumberBox);
    picked_.name = text(fields_.groupNameBox);
    picked_.memberCount = text(fields_.memberCountBox);
}

void GroupIdentification::DocumentComplete(const std::string& url) {
    picked_.pageUrl = url;
    setText(fields_.groupNumberBox, groupNumberFromAddress(url));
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
        setText(fields_.groupNumberBox, fields.number);
        setText(fields_.groupNameBox, fields.name);
        setText(fields_.memberCountBox, fields.memberCount);
    });
}

void GroupIdentification::nameBoxChanged() {
    const std::string name = text(fields_.groupNameBox);
    const std::string cleaned = cleanGroupName(name, NameCleaning::WithoutQuestionMark);
    if (cleaned != name) {
        setText(fields_.groupNameBox, cleaned);
    }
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
    setText(fields_.groupNumberBox, "");
    setText(fields_.memberCountBox, "");
    Timer3_.setEnabled(true);
    progress_.show(kReadyPrefix, 0);
}
