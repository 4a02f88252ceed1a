/*
 * Presents program name, version, legal text and a site link in a fixed-size window that frees
 * itself on closing. Construction runs in two stages, first the widgets and their layouts, then
 * the texts and pictures that depend on the build. Showing it the first time centres it. After
 * that the user drives it: one button closes it, the other hands the stored facts, launcher and
 * dialogs to the system-information search, and the label opens siteUrl_ through the launcher.
 */
#include "app/AboutDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "Settings.h"
#include "about/SystemInformation.h"
#include "platform/qt/FieldText.h"

namespace {

QFrame* separatorLine(const QColor& colour) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // Needed for the colour below to be visible, as a child widget otherwise leaves its background
    // to its parent.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The palette is a copy, so the change has no effect until setPalette hands it back.
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

}  // namespace

AboutDialog::AboutDialog(Launcher& launcher, SystemFacts& facts, Dialogs& dialogs,
                         std::string siteUrl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      launcher_(launcher),
      facts_(facts),
      dialogs_(dialogs),
      siteUrl_(std::move(siteUrl)) {
    // Makes the :/images paths resolvable even if the resources sit in a static library, where the
    // linker may leave out their automatic registration.
    Q_INIT_RESOURCE(resources);
    // The dialog must therefore live on the heap: a stack object would be deleted a second time
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    createControls();
    // Must follow createControls, which creates the labels filled here.
    showProgramName();
    okButton->setFocus();
}

void AboutDialog::createControls() {
    // A hidden store for the icon, rendered at 48 by 48. It is in no layout, so the parent given
    // here is what gets it deleted.
    iconHolder = new QLabel(this);
    iconHolder->setPixmap(QIcon(":/images/icon.svg").pixmap(48, 48));
    iconHolder->hide();

    iconPicture = new QLabel;
    iconPicture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    titleLabel = new QLabel;
    versionLabel = new QLabel;
    descriptionLabel = new QLabel(
        "简介：本软件是全自动智能提取QQ群成员QQ号码和QQ邮箱的工具，可节省大量手工重复劳动。"
        "是网络推广营销和群发的好助手。");
    descriptionLabel->setWordWrap(true);
    // A word-wrapped label has no natural width of its own; fixing it lets the layout work out the
    // height, and with it the window's size.
    descriptionLabel->setFixedWidth(340);
    siteCaption = new QLabel("网站：");
    siteLink = new QLabel(qs(kWebsiteLabel));
    QPalette linkPalette = siteLink->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Highlight));
    siteLink->setPalette(linkPalette);
    siteLink->setCursor(Qt::PointingHandCursor);
    // Mouse events of the label now pass through eventFilter first, which stands in for the click
    // signal a label lacks.
    siteLink->installEventFilter(this);

    separatorLines[0] = separatorLine(QColor(0x80, 0x80, 0x80));
    separatorLines[1] = separatorLine(Qt::white);

    disclaimerLabel = new QLabel(
        "注意：本软件受著作权法保护。未经许可，任何单位或个人不得复制、传播或出售本软件的"
        "全部或部分内容，违者将依法承担相应的法律责任。");
    disclaimerLabel->setWordWrap(true);
    disclaimerLabel->setFixedWidth(300);

    okButton = new QPushButton("确定");
    // Enter triggers this button when no other button has the focus.
    okButton->setDefault(true);
    systemInfoButton = new QPushButton("系统信息(&S)...");
    connect(okButton, &QPushButton::clicked, this, &AboutDialog::okClicked);
    connect(systemInfoButton, &QPushButton::clicked, this, &AboutDialog::systemInfoClicked);

    auto* site = new QHBoxLayout;
    site->addWidget(siteCaption);
    site->addWidget(siteLink);
    site->addStretch();

    auto* texts = new QVBoxLayout;
    texts->addWidget(titleLabel);
    texts->addWidget(versionLabel);
    texts->addWidget(descriptionLabel);
    texts->addLayout(site);

    auto* top = new QHBoxLayout;
    top->addWidget(iconPicture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);

    auto* separator = new QVBoxLayout;
    // Without this the style's default gap would part the grey and white lines, which together
    // look like one groove.
    separator->setSpacing(0);
    separator->addWidget(separatorLines[0]);
    separator->addWidget(separatorLines[1]);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(systemInfoButton);
    buttons->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(disclaimerLabel, 0, Qt::AlignTop);
    bottom->addStretch();
    bottom->addLayout(buttons);

    // From here the dialog owns every widget placed in the nested layouts; until now they had no
    // parent.
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addLayout(separator);
    whole->addLayout(bottom);
    // The layout keeps the window at its preferred size, so longer texts enlarge it and dragging
    // the border does not.
    whole->setSizeConstraint(QLayout::SetFixedSize);

    // Both buttons need a common window for this, which they have only once the layout is
    // installed.
    setTabOrder(okButton, systemInfoButton);
}

void AboutDialog::showProgramName() {
    const QString title = qs(kApplicationTitle);
    setWindowTitle("关于 " + title);
    setWindowIcon(QIcon(":/images/icon.svg"));
    // The numbers are macros set by the build, so they are fixed at compile time; 2, 0 and 5 would
    // show as 2.0.5.
    versionLabel->setText(
        "版本： " + QString::fromStdString(versionText(ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR,
                                                       ORVANTA_VERSION_PATCH)));
    titleLabel->setText("名称： " + title);
    iconPicture->setPixmap(iconHolder->pixmap());
}

void AboutDialog::showEvent(QShowEvent* event) {
    // The base class runs first, so its own handling of the show event cannot override the
    // position set below.
    QDialog::showEvent(event);
    if (placed_) {
        return;
    }
    // Set before the screen test, so placing is tried once per dialog even if no screen is found.
    placed_ = true;
    if (const QScreen* shown = screen()) {
        // The frame is known only once the window is shown, and it is the frame that is centred.
        QRect frame = frameGeometry();
        // Moves the rectangle only, keeping its size; the window itself follows with move, which
        // takes the frame's top-left corner, not that of the content.
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

void AboutDialog::okClicked() {
    // Same path as the title bar's close button, so the self-deletion applies here as well.
    close();
}

void AboutDialog::systemInfoClicked() {
    startSystemInformation();
}

void AboutDialog::siteLinkClicked() {
    launcher_.openUrl(siteUrl_);
}

// The leading :: is required: inside the class the plain name means this method, which hides the
// free function. The list of PATH programs is left to its default.
void AboutDialog::startSystemInformation() {
    ::startSystemInformation(facts_, launcher_, dialogs_);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // The test on the watched object comes first, so releases on other filtered objects keep their
    // normal handling.
    if (watched == siteLink && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Like a button, the link acts only when the press is let go over it.
        if (mouse->button() == Qt::LeftButton &&
            siteLink->rect().contains(mouse->position().toPoint())) {
            siteLinkClicked();
            // Reports the event as handled, so the label itself does not see this release.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
