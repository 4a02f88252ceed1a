#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "program/GroupListFile.h"
#include "run/RunNotices.h"

// The lists of the three boxes over the page (the group names, numbers and member counts the
// user has read), kept between starts in Wodequn.txt: read at start-up, changed by a start that
// puts its number first, saved at once when a start changed them and again when the window
// closes. The window's boxes show these lists and change as each start says.
class SavedGroupList {
public:
    explicit SavedGroupList(std::string appFolder);

    // Reads the saved lists. A file missing from a root folder is said; missing anywhere else, or
    // unreadable, it leaves the lists empty without a word.
    std::optional<RunMessage> load();
    const GroupLists& lists() const { return lists_; }

    // What a start did to the lists, for the boxes that show them.
    struct Start {
        // The number stood here before and was taken out: it is listed once, first.
        std::optional<std::size_t> numberWasAt;
        // The entry each list lost after the number went first, to stay
        // NumberHistory::kLength long.
        std::optional<std::size_t> nameBeyond;
        std::optional<std::size_t> numberBeyond;
        std::optional<std::size_t> countBeyond;
    };
    // A start of the number in the number box: it goes first in the number list.
    Start started(const std::string& number);

    // Whether the lists differ from the file as it was last read or written.
    bool changed() const;
    // Writes the lists; the box that says why not, with the path and the reason, when they could
    // not be written.
    std::optional<RunMessage> save();
    // Writes the lists only when they changed, as after a start: the groups it shows are then
    // kept even when the program is killed or the power goes.
    std::optional<RunMessage> saveChanges();

private:
    std::string appFolder_;
    GroupLists lists_;
    // Wodequn.txt as the lists were when it was last read or written.
    std::string saved_;
};
