#pragma once

#include <QFrame>
#include <functional>

class QPushButton;

// Laid over the browser when the member page cannot be reached at all: what happened in the
// program's own words, and a button that tries again.
class PageUnreachablePanel : public QFrame {
public:
    PageUnreachablePanel(std::function<void()> retry, QWidget* parent);

    QPushButton* retryButton() const { return retryButton_; }

private:
    QPushButton* retryButton_ = nullptr;
};
