#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "page/Browser.h"

// A scripted page: the test sets what the page shows, and the browser records what the
// program asked of it. Each read takes the page as it is when asked; the answer comes at once,
// or is held until the test lets it go (late, or out of order), or never comes. The page's title
// observer tells the titles once time has passed since they changed (see observeTitles). A
// resting page tells nothing and holds every read until it is woken.
class FakeBrowser : public Browser {
public:
    enum class Answering { AtOnce, Held, Never };

    std::string url;
    GroupTitles titles;
    std::optional<std::string> bodyText;
    std::optional<MemberRows> memberRows;
    // The heading row's texts, answered with memberRows.
    std::vector<std::string> headings;
    // The loaded-row count the page answers; by default the rows of `memberRows` with a number.
    std::optional<int> loadedRows;
    Answering answering = Answering::AtOnce;

    std::vector<std::string> navigations;
    int refreshes = 0;
    int scrolls = 0;
    int titleReads = 0;
    int bodyTextReads = 0;
    int rowReads = 0;
    int countReads = 0;
    int chooserReads = 0;
    // Every read of the page, of any kind.
    int reads() const { return titleReads + bodyTextReads + rowReads + countReads + chooserReads; }
    bool resting = false;
    // How often the page was sent to rest, and woken.
    int rests = 0;
    int wakes = 0;
    // Reads asked of the page while it rested.
    int readsWhileResting = 0;
    // Runs on every scroll, for tests that act in the middle of a run.
    std::function<void(int scroll)> onScroll;
    // Called as the member rows are asked for, before they are answered.
    std::function<void()> onRowRead;
    // The page's group chooser, and what a click on one of its entries does.
    std::vector<ChooserGroup> chooser;
    std::function<void(const std::string& number)> onOpenGroup;
    // The page builds its chooser only when asked, and removes it once a group is picked.
    bool chooserBuiltOnDemand = false;
    bool chooserClosed = false;
    std::vector<std::string> groupsOpened;
    // The page whose login cookie the profile holds, if any.
    std::optional<std::string> loginSavedFor;

    void showGroupPage(const std::string& pageUrl, const std::string& groupTit,
                       const std::string& memberTit) {
        url = pageUrl;
        titles = {groupTit, memberTit};
        bodyText = "我的群 " + memberTit + " 成员列表";
    }
    void completeDocument(const std::string& address) {
        url = address;
        if (onDocumentComplete) {
            onDocumentComplete(address);
        }
    }

    // The page's title observer: the titles, when they are not what it told last. The tests'
    // clock calls it as time passes, as the page's observer runs soon after a change.
    void observeTitles() {
        if (resting || answering == Answering::Never || (told_ && *told_ == titles)) {
            return;
        }
        told_ = titles;
        if (onGroupTitles) {
            onGroupTitles(titles);
        }
    }

    void setResting(bool rest) override {
        if (rest == resting) {
            return;
        }
        resting = rest;
        ++(rest ? rests : wakes);
        if (!rest) {
            auto waiting = std::move(whileResting_);
            whileResting_.clear();
            for (auto& reply : waiting) {
                answer(std::move(reply));
            }
        }
    }

    // Held answers, oldest first.
    std::size_t held() const { return held_.size(); }
    void answerHeld(std::size_t index) {
        auto answer = std::move(held_.at(index));
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
        answer();
    }
    void answerAllHeld() {
        while (!held_.empty()) {
            answerHeld(0);
        }
    }

    // A new document, whose observer tells the titles afresh.
    void newDocument() { told_.reset(); }
    void navigate(const std::string& address) override {
        navigations.push_back(address);
        newDocument();
    }
    void refresh() override {
        ++refreshes;
        newDocument();
    }
    std::string locationUrl() const override { return url; }
    void readGroupTitles(std::function<void(const GroupTitles&)> done) override {
        ++titleReads;
        answer([done, titles = titles] { done(titles); });
    }
    void readBodyText(std::function<void(const std::optional<std::string>&)> done) override {
        ++bodyTextReads;
        answer([done, text = bodyText] { done(text); });
    }
    void readMemberRows(std::function<void(const std::optional<MemberTable>&)> done) override {
        ++rowReads;
        if (onRowRead) {
            onRowRead();
        }
        std::optional<MemberTable> table;
        if (memberRows) {
            table = MemberTable{headings, *memberRows, titles.groupMemberTit};
        }
        answer([done, table] { done(table); });
    }
    void readLoadState(std::function<void(const std::optional<LoadState>&)> done) override {
        ++countReads;
        std::optional<LoadState> state;
        if (const auto rows = currentCount()) {
            state = LoadState{*rows, titles.groupMemberTit};
        }
        answer([done, state] { done(state); });
    }
    void readGroupChooser(
        std::function<void(const std::optional<std::vector<ChooserGroup>>&)> done) override {
        ++chooserReads;
        answer([done, groups = chooser] { done(groups); });
    }
    void openChooserGroup(const std::string& number,
                          std::function<void(const std::optional<ChooserClick>&)> done) override {
        // A chooser built on demand is not there at the first click: the click opens it.
        if (chooserClosed) {
            chooserClosed = false;
            answer([done] { done(ChooserClick::Opening); });
            return;
        }
        const bool found = std::any_of(chooser.begin(), chooser.end(),
                                       [&](const ChooserGroup& g) { return g.number == number; });
        if (found) {
            groupsOpened.push_back(number);
            if (onOpenGroup) {
                onOpenGroup(number);
            }
            chooserClosed = chooserBuiltOnDemand;
        }
        answer([done, found] { done(found ? ChooserClick::Clicked : ChooserClick::NotListed); });
    }
    // The page's own request and the service's answer to it, as the page's observer reports it.
    void serviceAnswers(const ServiceAnswer& heard) {
        if (onServiceAnswer) {
            onServiceAnswer(heard);
        }
    }
    // The page asks the member service for a group's first members and the service answers:
    // `returned` members of `count`, or the error code.
    void serviceAnswersFirstMembers(const std::string& group, int errorCode, int count,
                                    int returned) {
        ServiceAnswer answer;
        answer.group = group;
        answer.first = 0;
        answer.last = 20;
        answer.answered = false;
        serviceAnswers(answer);
        answer.answered = true;
        answer.errorCode = errorCode;
        if (errorCode == 0) {
            answer.count = count;
            answer.returned = returned;
        }
        serviceAnswers(answer);
    }
    // Ends the page's renderer, as a crash does: reads go unanswered from then on.
    void endRenderer() {
        answering = Answering::Never;
        if (onPageGone) {
            onPageGone();
        }
    }
    // The page's load fails for want of a connection: the address stays, the page shows nothing.
    void failToLoad(const std::string& address) {
        url = address;
        titles = {};
        bodyText.reset();
        memberRows.reset();
        completeDocument(address);
        if (onPageUnreachable) {
            onPageUnreachable();
        }
    }
    bool holdsLoginFor(const std::string& address) const override {
        return loginSavedFor && address == *loginSavedFor;
    }
    void scrollToBottom() override {
        ++scrolls;
        if (onScroll) {
            onScroll(scrolls);
        }
    }

private:
    void answer(std::function<void()> reply) {
        if (resting) {
            ++readsWhileResting;
            whileResting_.push_back(std::move(reply));
            return;
        }
        switch (answering) {
            case Answering::AtOnce:
                reply();
                break;
            case Answering::Held:
                held_.push_back(std::move(reply));
                break;
            case Answering::Never:
                break;
        }
    }
    std::optional<int> currentCount() const {
        if (loadedRows || !memberRows) {
            return loadedRows;
        }
        return static_cast<int>(std::count_if(
            memberRows->begin(), memberRows->end(),
            [](const MemberCells& row) { return row.number && !row.number->empty(); }));
    }

    std::vector<std::function<void()>> held_;
    std::vector<std::function<void()>> whileResting_;
    std::optional<GroupTitles> told_;
};
