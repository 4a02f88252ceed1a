#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/SystemFacts.h"

class QFrame;
class QLabel;
class QPushButton;

// The About box: name, version, description and notice of the program, a link to the publisher's
// site (`siteUrl`) and a button that starts the system-information tool. Closing it deletes it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(Launcher& launcher, SystemFacts& facts, Dialogs& dialogs, std::string siteUrl,
                QWidget* parent = nullptr);

    void okClicked();
    void systemInfoClicked();
    void siteLinkClicked();
    void startSystemInformation();

    // Controls, named as in the window design.
    QLabel* iconHolder = nullptr;             // hidden holder of the program's icon
    QLabel* iconPicture = nullptr;            // the icon as shown, top left
    QLabel* titleLabel = nullptr;             // "名称： " and the program's title
    QLabel* versionLabel = nullptr;           // "版本： " and the build's version
    QLabel* descriptionLabel = nullptr;       // what the program does
    QLabel* siteCaption = nullptr;            // caption of the site link
    QLabel* siteLink = nullptr;               // the publisher's site, drawn and clicked as a link
    std::array<QFrame*, 2> separatorLines{};  // etched separator: a grey line over a white one
    QLabel* disclaimerLabel = nullptr;        // copyright notice
    QPushButton* okButton = nullptr;          // closes the box; Enter and Esc press it
    QPushButton* systemInfoButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void showProgramName();

    Launcher& launcher_;
    SystemFacts& facts_;
    Dialogs& dialogs_;
    std::string siteUrl_;
    bool placed_ = false;
};
