#pragma once

#include <QPointer>
#include <string>
#include <string_view>

#include "app/AboutDialog.h"

// The file:// address of a section of the help document in `programFolder`, by its anchor.
std::string helpSectionUrl(const std::string& programFolder, std::string_view section);

// The Help menu: the help document, the publisher's pages (sections of the help document until
// the project has a site) and the About box.
class HelpCommands {
public:
    // `programFolder` holds the program and its help document; the About box is a window of
    // `parent`.
    HelpCommands(std::string programFolder, Launcher& launcher, SystemFacts& facts,
                 Dialogs& dialogs, QWidget* parent = nullptr);
    ~HelpCommands();
    HelpCommands(const HelpCommands&) = delete;
    HelpCommands& operator=(const HelpCommands&) = delete;

    void openHelpContents();
    void openContact();
    void openSubscribe();
    void openProducts();
    void openWebsite();
    // Shows the About box without blocking the window; while it is open, shows the same box.
    void showAbout();

    // The open About box, or null.
    AboutDialog* aboutBox() const { return about_; }

private:
    void openSection(std::string_view section);

    std::string programFolder_;
    Launcher& launcher_;
    SystemFacts& facts_;
    Dialogs& dialogs_;
    QPointer<QWidget> parent_;
    QPointer<AboutDialog> about_;
};
