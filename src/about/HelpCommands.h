#pragma once

#include <QPointer>
#include <string>

#include "about/frmAbout.h"

// The Help menu: the help document, the publisher's pages and the About box.
class HelpCommands {
public:
    // `programFolder` holds the program and its help document; the About box is a window of
    // `parent`.
    HelpCommands(std::string programFolder, Launcher& launcher, SystemFacts& facts,
                 Dialogs& dialogs, QWidget* parent = nullptr);
    ~HelpCommands();
    HelpCommands(const HelpCommands&) = delete;
    HelpCommands& operator=(const HelpCommands&) = delete;

    void content();
    void MenuContact();
    void MenuSubscribe();
    void MenuSoft();
    void mnuwebsite();
    // Shows the About box without blocking the window; while it is open, shows the same box.
    void About();

    // The open About box, or null.
    frmAbout* aboutBox() const { return about_; }

private:
    std::string programFolder_;
    Launcher& launcher_;
    SystemFacts& facts_;
    Dialogs& dialogs_;
    QPointer<QWidget> parent_;
    QPointer<frmAbout> about_;
};
