/*
 * Answers the Help choices through the injected launcher, except for the About box, a modeless
 * dialog built on first use. The box deletes itself when closed, so about_ is a guarded pointer:
 * it turns null by itself, and the next request builds a fresh box.
 */
#include "about/HelpCommands.h"

#include "Settings.h"
#include "extract/ResultStore.h"

HelpCommands::HelpCommands(std::string programFolder, Launcher& launcher, SystemFacts& facts,
                           Dialogs& dialogs, QWidget* parent)
    : programFolder_(std::move(programFolder)),
      launcher_(launcher),
      facts_(facts),
      dialogs_(dialogs),
      parent_(parent) {}

HelpCommands::~HelpCommands() {
    // Null when the box was closed or its parent destroyed it, and deleting null does nothing.
    delete about_;
}

void HelpCommands::content() {
    launcher_.openFile(joinUnder(programFolder_, "help.html", '/'));
}

void HelpCommands::MenuContact() {
    launcher_.openUrl(std::string(kContactPageUrl));
}

void HelpCommands::MenuSubscribe() {
    launcher_.openUrl(std::string(kSubscribePageUrl));
}

void HelpCommands::MenuSoft() {
    launcher_.openUrl(std::string(kProductsPageUrl));
}

void HelpCommands::mnuwebsite() {
    launcher_.openUrl(std::string(kWebsiteUrl));
}

void HelpCommands::About() {
    if (!about_) {
        about_ = new frmAbout(launcher_, facts_, dialogs_, parent_);
        // Without a window manager nobody hands the keyboard back to the main window.
        QObject::connect(about_, &QDialog::finished, parent_, [parent = parent_] {
            // The captured copy is a guarded pointer too, null once the main window is gone.
            if (parent) {
                parent->activateWindow();
            }
        });
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}
