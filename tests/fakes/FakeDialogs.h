#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

// Records the boxes the program would show; the test may act while a box is "open".
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        std::string text;
        std::string caption;
    };
    std::vector<Shown> shown;
    int beeps = 0;
    std::function<void()> whileOpen;

    void message(const std::string& text, const std::string& caption) override {
        shown.push_back({text, caption});
        if (whileOpen) {
            whileOpen();
        }
    }
    void beep() override { ++beeps; }
};
