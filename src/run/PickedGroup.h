#pragma once

#include <string>

// The group shown on the page, as the page reader last read it or the user typed it into the
// window's boxes: the window only shows it, and a run or a batch takes what it needs from here.
struct PickedGroup {
    std::string number;
    std::string name;  // cleaned of the characters a file name cannot hold
    std::string memberCount;
    std::string pageUrl;
};
