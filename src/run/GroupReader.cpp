#include "run/GroupReader.h"

#include "page/PageText.h"
#include "run/RunRules.h"

namespace {

// A page that has not answered a title read within this many ticks is asked again.
constexpr int kTitleReadPatienceTicks = 20;
constexpr char32_t kEnter = 13;
constexpr char32_t kBackspace = 8;

}  // namespace

GroupReader::GroupReader(Browser& browser, Clock& clock, std::string memberPageUrl, Events events)
    : browser_(browser),
      memberPageUrl_(std::move(memberPageUrl)),
      events_(std::move(events)),
      reader_(clock.createTimer(kReadEveryMs, true, [this] { readTitles(); })) {}

void GroupReader::boxesEdited(std::string number, std::string_view name, std::string memberCount) {
    picked_.number = std::move(number);
    picked_.name = cleanGroupName(name, NameCleaning::WithoutQuestionMark);
    picked_.memberCount = std::move(memberCount);
    tellPicked();
}

void GroupReader::pick(std::string number, std::string_view name, std::string memberCount) {
    boxesEdited(std::move(number), name, std::move(memberCount));
}

void GroupReader::tellPicked() {
    if (events_.picked) {
        events_.picked(picked_);
    }
}

void GroupReader::pageCompleted(const std::string& url) {
    picked_.pageUrl = url;
    picked_.number = groupNumberFromAddress(url);
    tellPicked();
}

void GroupReader::readTitles() {
    if (titlesPending_ && ++titlesPendingTicks_ < kTitleReadPatienceTicks) {
        return;
    }
    titlesPending_ = true;
    titlesPendingTicks_ = 0;
    browser_.readGroupTitles([this, read = titleReads_.ask()](const GroupTitles& titles) {
        if (!read.current()) {
            return;
        }
        titlesPending_ = false;
        const GroupFields fields = readGroupFields(titles);
        pick(fields.number, fields.name, fields.memberCount);
    });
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
    reader_->setEnabled(true);
    if (events_.progress) {
        events_.progress(Progress{kReadyPrefix, 0});
    }
}

void GroupReader::stop() {
    reader_->setEnabled(false);
    titleReads_.drop();
}
