#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Browser.h"

// A scripted page: the test sets what the page shows, and the browser records what the
// program asked of it. Reads are answered at once unless the test holds them back.
class FakeBrowser : public Browser {
public:
    std::string url;
    GroupTitles titles;
    std::optional<std::string> bodyText;
    std::optional<PageTables> tables;
    bool answerBodyText = true;

    std::vector<std::string> navigations;
    int refreshes = 0;
    int scrolls = 0;
    int bodyTextReads = 0;
    // Runs on every scroll, for tests that act in the middle of a run.
    std::function<void(int scroll)> onScroll;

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

    void navigate(const std::string& address) override { navigations.push_back(address); }
    void refresh() override { ++refreshes; }
    std::string locationUrl() const override { return url; }
    void readGroupTitles(std::function<void(const GroupTitles&)> done) override { done(titles); }
    void readBodyText(std::function<void(const std::optional<std::string>&)> done) override {
        ++bodyTextReads;
        if (answerBodyText) {
            done(bodyText);
        }
    }
    void readTables(std::function<void(const std::optional<PageTables>&)> done) override {
        done(tables);
    }
    void scrollToBottom() override {
        ++scrolls;
        if (onScroll) {
            onScroll(scrolls);
        }
    }
};
