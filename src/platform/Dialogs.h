#pragma once

#include <string>

// Modal message boxes and the system beep. Texts may hold lines joined by a lone carriage
// return, as the program composes them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal box with one OK button; returns when the user has closed it.
    virtual void message(const std::string& text, const std::string& caption) = 0;
    virtual void beep() = 0;
};
