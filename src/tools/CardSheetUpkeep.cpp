#include "tools/CardSheetUpkeep.h"

namespace {

// The pause between two steps of a pass: enough for the window's own events to come first.
constexpr int kStepMs = 1;

}  // namespace

CardSheetUpkeep::CardSheetUpkeep(std::string appFolder, ScanVariant variant, std::string mailSuffix,
                                 Clock& clock, std::function<bool()> wanted)
    : appFolder_(std::move(appFolder)),
      variant_(variant),
      mailSuffix_(std::move(mailSuffix)),
      wanted_(std::move(wanted)),
      timer_(clock.createTimer(kPassEveryMs, false, [this] { tick(); })) {}

void CardSheetUpkeep::poke() {
    if (!wanted_()) {
        return;
    }
    timer_->setEnabled(true);
    if (!pass_) {
        beginPass();
    }
}

void CardSheetUpkeep::tick() {
    if (!wanted_()) {
        pass_.reset();
        timer_->setInterval(kPassEveryMs);
        timer_->setEnabled(false);
        return;
    }
    if (!pass_) {
        beginPass();
        return;
    }
    if (!pass_->step()) {
        endPass();
    }
}

void CardSheetUpkeep::beginPass() {
    if (variant_ == ScanVariant::Staged) {
        renameSheetFolders(appFolder_);
        ++passesDone_;
        return;
    }
    pass_.emplace(appFolder_, std::string(), MemberRows{}, mailSuffix_);
    timer_->setInterval(kStepMs);
}

void CardSheetUpkeep::endPass() {
    pass_.reset();
    ++passesDone_;
    timer_->setInterval(kPassEveryMs);
}
