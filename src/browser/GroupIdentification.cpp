// Reading the picked group off the page, and the handlers around the group fields.
#include <QComboBox>

#include "app/Form1.h"
#include "browser/PageText.h"
#include "browser/RunRules.h"

namespace {

// A page that has not answered a title read within this many ticks is asked again.
constexpr int kTitleReadPatienceTicks = 20;

}  // namespace

void Form1::DocumentComplete(const std::string& url) {
    setText(Combo1, groupNumberFromAddress(url));
}

void Form1::Timer3Tick() {
    if (titlesReadPending_ && ++titlesReadAge_ < kTitleReadPatienceTicks) {
        return;
    }
    titlesReadPending_ = true;
    titlesReadAge_ = 0;
    const unsigned read = ++titlesReadSerial_;
    env_.browser.readGroupTitles([this, alive = alive_, read](const GroupTitles& titles) {
        if (!*alive || read != titlesReadSerial_) {
            return;
        }
        titlesReadPending_ = false;
        const GroupFields fields = readGroupFields(titles);
        setText(Combo1, fields.number);
        setText(Combo2, fields.name);
        setText(Combo3, fields.memberCount);
    });
}

void Form1::Combo2Change() {
    const std::string name = text(Combo2);
    const std::string cleaned = cleanGroupName(name, NameCleaning::WithoutQuestionMark);
    if (cleaned != name) {
        setText(Combo2, cleaned);
    }
}

int Form1::Combo1KeyPress(int key) {
    constexpr int kEnter = 13;
    constexpr int kBackspace = 8;
    if (key == kEnter) {
        command1Click();
    }
    if ((key < '0' || key > '9') && key != kBackspace) {
        env_.dialogs.beep();
        return 0;
    }
    return key;
}

void Form1::Image5Click() {
    env_.browser.navigate(env_.memberPageUrl);
    setText(Combo1, "");
    setText(Combo3, "");
    Timer3->setEnabled(true);
    showProgress(kReadyPrefix, 0);
}
