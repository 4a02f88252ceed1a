#include "run/GroupReader.h"

#include "page/PageText.h"
#include "run/RunRules.h"

namespace {

constexpr char32_t kEnter = 13;
constexpr char32_t kBackspace = 8;

}  // namespace

GroupReader::GroupReader(Browser& browser, Clock& clock, std::string memberPageUrl, Events events)
    : browser_(browser),
      memberPageUrl_(std::move(memberPageUrl)),
      events_(std::move(events)),
      pageWins_(clock.createTimer(kPageWinsAfterMs, false, [this] { pickPageTitles(); })) {}

void GroupReader::boxesEdited(std::string number, std::string_view name, std::string memberCount) {
    pick(std::move(number), name, std::move(memberCount));
    pageWinsSoon();
}

void GroupReader::pick(std::string number, std::string_view name, std::string memberCount) {
    picked_.number = std::move(number);
    picked_.name = cleanGroupName(name, NameCleaning::WithoutQuestionMark);
    picked_.memberCount = std::move(memberCount);
    tellPicked();
}

void GroupReader::tellPicked() {
    if (events_.picked) {
        events_.picked(picked_);
    }
}

void GroupReader::pageWinsSoon() {
    if (following_) {
        pageWins_->setEnabled(true);
    }
}

void GroupReader::pickPageTitles() {
    pageWins_->setEnabled(false);
    if (!following_) {
        return;
    }
    const GroupFields fields = readGroupFields(pageTitles_);
    pick(fields.number, fields.name, fields.memberCount);
}

void GroupReader::titlesTold(const GroupTitles& titles) {
    pageTitles_ = titles;
    pickPageTitles();
}

void GroupReader::pageCompleted(const std::string& url) {
    picked_.pageUrl = url;
    picked_.number = groupNumberFromAddress(url);
    tellPicked();
    pageWinsSoon();
}

bool GroupReader::numberKeyTyped(char32_t key) {
    if (key == kEnter && events_.start) {
        events_.start();
    }
    if ((key < U'0' || key > U'9') && key != kBackspace) {
        if (events_.beep) {
            events_.beep();
        }
        return false;
    }
    return true;
}

void GroupReader::backToGroupList() {
    browser_.navigate(memberPageUrl_);
    picked_.number.clear();
    picked_.memberCount.clear();
    tellPicked();
    following_ = true;
    pageWinsSoon();
    if (events_.progress) {
        events_.progress(Progress{kReadyPrefix, 0});
    }
}

void GroupReader::stop() {
    following_ = false;
    pageWins_->setEnabled(false);
}
