/*
 * Stands in for the message boxes and file pickers, so a test can run code that asks the user
 * something without a window appearing. Messages and questions go through open(), which records
 * the box and runs the test's hook; a question then takes its answer from the front of a queue.
 * The pickers note their caption and take from queues of their own.
 */
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FilePicker.h"

// Records the boxes the program would show and answers its questions from queues the test
// fills; the test may also act while a box is "open".
class FakeDialogs : public Dialogs, public FilePicker {
public:
    struct Shown {
        std::string text;
        std::string caption;
        bool question = false;
    };
    std::vector<Shown> shown;
    int beeps = 0;
    // Runs after the box is recorded but before its answer is taken, so it can still queue the
    // answer to the question that is open.
    std::function<void()> whileOpen;

    // Answers, taken from the front; an empty queue answers No, Cancel or nothing picked.
    std::deque<bool> answers;
    std::deque<std::optional<int>> numbers;
    std::deque<std::vector<std::string>> filesToOpen;
    std::deque<std::optional<std::string>> filesToSave;
    std::vector<std::string> pickerCaptions;

    void message(const std::string& text, const std::string& caption) override {
        open({text, caption, false});
    }
    bool ask(const std::string& text, const std::string& caption) override {
        open({text, caption, true});
        return take(answers, false);
    }
    // The three ints are ignored: a queued number comes back unchanged, whatever they are.
    std::optional<int> askNumber(const std::string& text, const std::string& caption, int, int,
                                 int) override {
        open({text, caption, true});
        return take(numbers, std::optional<int>());
    }
    void beep() override { ++beeps; }

    // The pickers bypass open(), so they leave nothing in shown and do not run whileOpen.
    std::vector<std::string> pickFilesToOpen(const std::string& caption, const std::string&,
                                             bool) override {
        pickerCaptions.push_back(caption);
        return take(filesToOpen, std::vector<std::string>());
    }
    std::optional<std::string> pickFileToSave(const std::string& caption,
                                              const std::string&) override {
        pickerCaptions.push_back(caption);
        return take(filesToSave, std::optional<std::string>());
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Shown& box : shown) {
            all.push_back(box.text);
        }
        return all;
    }

private:
    void open(Shown box) {
        shown.push_back(std::move(box));
        if (whileOpen) {
            whileOpen();
        }
    }
    // Both parameters must give the same T, which is why callers pass std::optional<int>() and not
    // std::nullopt.
    template <typename T>
    static T take(std::deque<T>& queue, T otherwise) {
        if (queue.empty()) {
            return otherwise;
        }
        T front = std::move(queue.front());
        queue.pop_front();
        return front;
    }
};
