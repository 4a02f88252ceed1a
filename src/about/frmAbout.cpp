/*
 * Builds a fixed-size About box in code and runs its life from construction to self-deletion. The
 * constructor first creates and lays out the controls, then Load writes the program name, version
 * and icon into them. The first showEvent centres the window on its screen. Clicks arrive by two
 * routes: the buttons through signals, the site label through the event filter, since a plain
 * label has no click signal.
 */
#include "about/frmAbout.h"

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

// The line has no parent yet; the caller must put it into a layout, which hands it to the dialog.
QFrame* separatorLine(const QColor& colour) {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // A plain child widget does not paint its own background, so without this the palette colour
    // set below would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

}  // namespace

frmAbout::frmAbout(Launcher& launcher, SystemFacts& facts, Dialogs& dialogs, std::string siteUrl,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      launcher_(launcher),
      facts_(facts),
      dialogs_(dialogs),
      siteUrl_(std::move(siteUrl)) {
    // Registers the compiled-in resources explicitly. When they are linked from a static library
    // the automatic registration can be dropped, and the icon paths would then find nothing.
    Q_INIT_RESOURCE(resources);
    // Closing frees the object, so it must be created with new, and whoever keeps a pointer must
    // notice its deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters: Load writes through the label pointers that createControls sets, and the
    // focus call needs the button.
    createControls();
    Load();
    cmdOK->setFocus();
}

void frmAbout::createControls() {
    // Never joins a layout, so it gets the dialog as parent here. It stays hidden and only holds
    // the pixmap that Load copies to Image1.
    picIcon = new QLabel(this);
    picIcon->setPixmap(QIcon(":/images/icon.svg").pixmap(48, 48));
    picIcon->hide();

    Image1 = new QLabel;
    Image1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblTitle = new QLabel;
    lblVersion = new QLabel;
    lblDescription = new QLabel(
        "简介：本软件是全自动智能提取QQ群成员QQ号码和QQ邮箱的工具，可节省大量手工重复劳动。"
        "是网络推广营销和群发的好助手。");
    lblDescription->setWordWrap(true);
    lblDescription->setFixedWidth(340);
    Label2 = new QLabel("网站：");
    Label1 = new QLabel(qs(kWebsiteLabel));
    QPalette linkPalette = Label1->palette();
    // The link colour comes from the label's own palette, so it follows the desktop theme instead
    // of being fixed.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Highlight));
    Label1->setPalette(linkPalette);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);

    // A grey line directly above a white one reads as an engraved groove; the zero spacing of
    // their layout keeps them touching.
    Line1[0] = separatorLine(QColor(0x80, 0x80, 0x80));
    Line1[1] = separatorLine(Qt::white);

    lblDisclaimer = new QLabel(
        "注意：本软件受著作权法保护。未经许可，任何单位或个人不得复制、传播或出售本软件的"
        "全部或部分内容，违者将依法承担相应的法律责任。");
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setFixedWidth(300);

    cmdOK = new QPushButton("确定");
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton("系统信息(&S)...");
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOKClick);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfoClick);

    auto* site = new QHBoxLayout;
    site->addWidget(Label2);
    site->addWidget(Label1);
    site->addStretch();

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(lblDescription);
    texts->addLayout(site);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);

    auto* separator = new QVBoxLayout;
    separator->setSpacing(0);
    separator->addWidget(Line1[0]);
    separator->addWidget(Line1[1]);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 0, Qt::AlignTop);
    bottom->addStretch();
    bottom->addLayout(buttons);

    // Giving the dialog as parent installs this layout, and the widgets in the nested layouts
    // become children of the dialog, which then deletes them.
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addLayout(separator);
    whole->addLayout(bottom);
    // Holds the window at its size hint, so it follows the text and font but the user cannot
    // resize it.
    whole->setSizeConstraint(QLayout::SetFixedSize);

    // Comes after the layouts because both buttons must already belong to the same window.
    setTabOrder(cmdOK, cmdSysInfo);
}

void frmAbout::Load() {
    const QString title = qs(kApplicationTitle);
    setWindowTitle("关于 " + title);
    setWindowIcon(QIcon(":/images/icon.svg"));
    lblVersion->setText("版本： " +
                        QString::fromStdString(versionText(
                            ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR, ORVANTA_VERSION_PATCH)));
    lblTitle->setText("名称： " + title);
    Image1->setPixmap(picIcon->pixmap());
}

void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the box again must not pull it back from where the user moved it.
    if (placed_) {
        return;
    }
    placed_ = true;
    if (const QScreen* shown = screen()) {
        // The frame is known only once the window is shown, and it is the frame that is centred.
        QRect frame = frameGeometry();
        // The available area leaves out task bars. With 1920 by 1040 free from (0, 0), a frame of
        // 500 by 300 lands at (710, 370).
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmAbout::cmdOKClick() {
    close();
}

void frmAbout::cmdSysInfoClick() {
    StartSysInfo();
}

void frmAbout::Label1Click() {
    launcher_.openUrl(siteUrl_);
}

void frmAbout::StartSysInfo() {
    ::StartSysInfo(facts_, launcher_, dialogs_);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    // The label keeps the mouse from press to release, so a release outside it arrives here too
    // and must be tested against its rectangle.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Like a button, the link acts only when the press is let go over it.
        if (mouse->button() == Qt::LeftButton &&
            Label1->rect().contains(mouse->position().toPoint())) {
            Label1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
