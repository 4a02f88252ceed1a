#include "app/HelpCommands.h"

#include <QUrl>

#include "Settings.h"
#include "platform/qt/FieldText.h"
#include "results/ResultStore.h"

// Full encoding keeps the path and anchor apart: a space in the folder becomes %20 and a "#"
// becomes %23.
std::string helpSectionUrl(const std::string& programFolder, std::string_view section) {
    QUrl url = QUrl::fromLocalFile(qs(joinUnder(programFolder, kHelpDocument, '/')));
    url.setFragment(qs(section));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

HelpCommands::HelpCommands(std::string programFolder, Launcher& launcher, SystemFacts& facts,
                           Dialogs& dialogs, QWidget* parent)
    : programFolder_(std::move(programFolder)),
      launcher_(launcher),
      facts_(facts),
      dialogs_(dialogs),
      parent_(parent) {}

HelpCommands::~HelpCommands() {
    // The QPointer is null if the parent has already deleted the box, and deleting null does
    // nothing.
    delete about_;
}

void HelpCommands::openHelpContents() {
    launcher_.openFile(joinUnder(programFolder_, kHelpDocument, '/'));
}

void HelpCommands::openContact() {
    openSection(kContactSection);
}

void HelpCommands::openSubscribe() {
    openSection(kSubscribeSection);
}

void HelpCommands::openProducts() {
    openSection(kProductsSection);
}

void HelpCommands::openWebsite() {
    openSection(kWebsiteSection);
}

// As an address rather than a file, so that the browser is handed the section's anchor too.
void HelpCommands::openSection(std::string_view section) {
    launcher_.openUrl(helpSectionUrl(programFolder_, section));
}

void HelpCommands::showAbout() {
    if (!about_) {
        about_ = new AboutDialog(launcher_, facts_, dialogs_,
                                 helpSectionUrl(programFolder_, kWebsiteSection), parent_);
        // Without a window manager nobody hands the keyboard back to the main window.
        QObject::connect(about_, &QDialog::finished, parent_, [parent = parent_] {
            // The captured QPointer turns null if the main window is gone before the box finishes.
            if (parent) {
                parent->activateWindow();
            }
        });
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}
