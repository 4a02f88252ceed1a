#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The texts of the two title elements of a group's member page; an element the page does not
// have is absent.
struct GroupTitles {
    std::optional<std::string> groupTit;
    std::optional<std::string> groupMemberTit;
};

// The cell texts of every table of the page, in document order: tables, rows, cells.
using PageTables = std::vector<std::vector<std::vector<std::string>>>;

// The embedded browser as the program uses it. A real engine answers page reads
// asynchronously, so every read takes a callback; an engine may also call it before the read
// returns. A read of a page that is not there answers with nothing (nullopt or absent texts).
class Browser {
public:
    virtual ~Browser() = default;

    virtual void navigate(const std::string& url) = 0;
    virtual void refresh() = 0;
    // The full address of the top-level page, fragment included.
    virtual std::string locationUrl() const = 0;

    virtual void readGroupTitles(std::function<void(const GroupTitles&)> done) = 0;
    virtual void readBodyText(std::function<void(const std::optional<std::string>&)> done) = 0;
    virtual void readTables(std::function<void(const std::optional<PageTables>&)> done) = 0;
    // Scrolls the page's window so that the bottom of its content comes into view.
    virtual void scrollToBottom() = 0;

    // Called when the top-level page has finished loading, with its address.
    std::function<void(const std::string& url)> onDocumentComplete;
};
