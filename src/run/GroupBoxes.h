#pragma once

class QComboBox;

// The window's three boxes of the picked group: the page reader fills them, the start command
// keeps the history of numbers in the first, and a run takes what it needs from them when it
// begins.
struct GroupBoxes {
    QComboBox* groupNumberBox;  // group number, with the history of numbers as its list
    QComboBox* groupNameBox;    // group name
    QComboBox* memberCountBox;  // member count (never shown)
};
