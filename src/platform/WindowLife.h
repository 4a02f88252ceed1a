#pragma once

#include <memory>

// Whether the main window is closing. Handlers that let events run check it afterwards, and
// answers that arrive later (page reads) hold a token, so that nothing acts on a window that
// has gone.
class WindowLife {
public:
    bool closing() const { return *closing_; }
    void close() { *closing_ = true; }
    // Stays readable after the window and everything it owns are gone.
    std::shared_ptr<const bool> token() const { return closing_; }

private:
    std::shared_ptr<bool> closing_ = std::make_shared<bool>(false);
};
