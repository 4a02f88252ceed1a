#pragma once

#include <functional>
#include <string>

// A message of the tray icon.
struct TrayMessage {
    std::string title;
    std::string text;
    bool warning = false;  // a warning's look, else an information's
    bool operator==(const TrayMessage&) const = default;
};

// What the tray icon tells the user of the batch, and when. The icon shows only to carry a
// message, and only where the desktop has a tray that shows messages: when a batch holds on a
// lost login, and when a batch's end wrote the member report. It goes when the next batch is
// over. The icon has no menu.
class TrayNotes {
public:
    struct Icon {
        // Whether the desktop has a tray that shows messages.
        std::function<bool()> available;
        // Shows the icon, with toolTip() as its tip, and the message beside it.
        std::function<void(const TrayMessage&)> show;
        std::function<void()> hide;
    };

    explicit TrayNotes(Icon icon);

    // The icon's tip: the program's name.
    static std::string toolTip();

    // The batch holds: the login ran out.
    void loginLost();
    // A batch ended and its member report was written, as this line of the summary says; a
    // batch that wrote none gives an empty line, which shows nothing.
    void reportWritten(const std::string& line);
    // The batch is over: a message still in the tray goes with its icon.
    void batchOver();
    bool shown() const { return shown_; }

private:
    void show(const TrayMessage& message);

    Icon icon_;
    bool shown_ = false;
};
