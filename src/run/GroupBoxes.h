#pragma once

class QComboBox;

// The window's three boxes of the picked group: they show the group the page reader keeps, the
// user may type into them, and the start command keeps the history of numbers in the first.
struct GroupBoxes {
    QComboBox* groupNumberBox;  // group number, with the history of numbers as its list
    QComboBox* groupNameBox;    // group name
    QComboBox* memberCountBox;  // member count (never shown)
};
