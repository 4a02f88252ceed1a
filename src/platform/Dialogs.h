#pragma once

#include <optional>
#include <string>

// Modal message boxes, questions and the system beep. Texts may hold lines joined by a lone
// carriage return, as the program composes them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal box with one OK button; returns when the user has closed it.
    virtual void message(const std::string& text, const std::string& caption) = 0;
    // A modal box with Yes and No buttons; true when the user chose Yes.
    virtual bool ask(const std::string& text, const std::string& caption) = 0;
    // Asks for a whole number from `lowest` to `highest`, offering `value`; nothing when the
    // user cancels.
    virtual std::optional<int> askNumber(const std::string& text, const std::string& caption,
                                         int value, int lowest, int highest) = 0;
    virtual void beep() = 0;
};
