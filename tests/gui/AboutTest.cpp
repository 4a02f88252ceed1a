/*
 * Tests the help entries and the About box through HelpCommands, with fakes in place of the
 * launcher, the system facts and the dialogs. A test triggers an entry or works the box with real
 * Qt mouse and key events, then compares what the fakes recorded. The box may go away only after
 * events have run, so tests that close it wait for that with a time limit. Keyboard tests first
 * need the box to be the active window, which openActive() sees to.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "Settings.h"
#include "about/SystemInformation.h"
#include "app/HelpCommands.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeLauncher.h"
#include "fakes/FakeSystemFacts.h"

namespace {

using Launches = std::vector<FakeLauncher::Launch>;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts the visible boxes from Qt's own window list, not from HelpCommands, so a second box that
// HelpCommands no longer points to would still be counted.
int openAboutBoxes() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<AboutDialog*>(window) && window->isVisible()) {
            ++count;
        }
    }
    return count;
}

class AboutTest : public ::testing::Test {
protected:
    // Deleting help can leave objects queued for deferred deletion. Sending those events here
    // destroys them while the fakes still exist, so that no box is carried into the next test.
    void TearDown() override {
        help.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the About box and waits until it has the keyboard, as after a click on the menu.
    AboutDialog* openActive() {
        help->showAbout();
        AboutDialog* box = help->aboutBox();
        // Keys go to the focus widget, which exists only while a window of the application is
        // active. After five seconds without activation the caller gets null and its ASSERT ends
        // the test.
        if (box == nullptr || !QTest::qWaitForWindowActive(box, 5000)) {
            return nullptr;
        }
        return box;
    }

    // Runs the event loop while it polls, since a closed box may be deleted only when control
    // returns to the loop.
    bool waitUntilGone() {
        return QTest::qWaitFor([this] { return help->aboutBox() == nullptr; }, 5000);
    }

    // The fakes stand before help because members are built in declaration order: help's
    // initializer uses them, and they are destroyed after it.
    FakeLauncher launcher;
    FakeSystemFacts facts;
    FakeDialogs dialogs;
    std::unique_ptr<HelpCommands> help =
        std::make_unique<HelpCommands>("/opt/orvanta", launcher, facts, dialogs);
};

// The project has no site yet: the publisher's entries open their sections of the help document.
TEST_F(AboutTest, HelpEntriesOpenTheDocumentAndItsPublisherSections) {
    // Pairs a member function with the one launch it must cause, so a new help entry needs only
    // another row.
    const struct {
        void (HelpCommands::*entry)();
        FakeLauncher::Launch launch;
    } cases[] = {
        {&HelpCommands::openHelpContents, {"file", "/opt/orvanta/help.html", {}}},
        {&HelpCommands::openContact, {"url", "file:///opt/orvanta/help.html#contact", {}}},
        {&HelpCommands::openSubscribe, {"url", "file:///opt/orvanta/help.html#subscribe", {}}},
        {&HelpCommands::openProducts, {"url", "file:///opt/orvanta/help.html#products", {}}},
        {&HelpCommands::openWebsite, {"url", "file:///opt/orvanta/help.html#website", {}}},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so the comparison also fails when an entry launches more than
        // once.
        launcher.launches.clear();
        (help.get()->*c.entry)();
        EXPECT_EQ(launcher.launches, Launches{c.launch}) << c.launch.target;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The folder may end in a slash or not, and neither form may give a doubled or missing slash. In
// the last case the # of the folder name becomes %23; left as it is, it would start the fragment
// there and #contact would no longer name the section.
TEST_F(AboutTest, HelpDocumentIsFoundInAnyApplicationFolder) {
    const struct {
        const char* folder;
        const char* document;
        const char* contact;
    } cases[] = {
        {"/", "/help.html", "file:///help.html#contact"},
        {"/opt/orvanta/", "/opt/orvanta/help.html", "file:///opt/orvanta/help.html#contact"},
        // An address carries its path percent-encoded as UTF-8.
        {"/home/李/Orvanta 专业版#1", "/home/李/Orvanta 专业版#1/help.html",
         "file:///home/%E6%9D%8E/Orvanta%20%E4%B8%93%E4%B8%9A%E7%89%88%231/help.html#contact"},
    };
    // A launcher for each folder keeps the two launches of one case apart from those of the
    // others.
    for (const auto& c : cases) {
        FakeLauncher own;
        HelpCommands commands(c.folder, own, facts, dialogs);
        commands.openHelpContents();
        commands.openContact();
        EXPECT_EQ(own.launches, (Launches{{"file", c.document, {}}, {"url", c.contact, {}}}));
    }
}

// Reads the real help document, so renaming a section there or in the constants alone makes this
// fail. A file that cannot be opened reads as empty and stops at the ASSERT.
TEST_F(AboutTest, EverySectionTheEntriesOpenIsInTheHelpDocument) {
    std::ifstream file(std::filesystem::path(ORVANTA_HELP_FOLDER) / std::string(kHelpDocument),
                       std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string document((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(document.empty());
    for (const std::string_view section :
         {kContactSection, kSubscribeSection, kProductsSection, kWebsiteSection}) {
        EXPECT_NE(document.find("id=\"" + std::string(section) + "\""), std::string::npos)
            << section;
    }
}

TEST_F(AboutTest, AboutBoxShowsNameVersionAndDescription) {
    help->showAbout();
    AboutDialog* box = help->aboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "关于 " + qs(kApplicationTitle));
    EXPECT_EQ(box->titleLabel->text(), "名称： " + qs(kApplicationTitle));
    // Built from the build's version macros, so the test need not change with a new version.
    EXPECT_EQ(box->versionLabel->text().toStdString(),
              "版本： " + std::to_string(ORVANTA_VERSION_MAJOR) + "." +
                  std::to_string(ORVANTA_VERSION_MINOR) + "." +
                  std::to_string(ORVANTA_VERSION_PATCH));
    EXPECT_EQ(box->descriptionLabel->text(),
              "简介：本软件是全自动智能提取QQ群成员QQ号码和QQ邮箱的工具，可节省大量手工重复劳动。"
              "是网络推广营销和群发的好助手。");
    EXPECT_EQ(box->siteCaption->text(), "网站：");
    EXPECT_EQ(box->siteLink->text(), qs(kWebsiteLabel));
    EXPECT_FALSE(box->disclaimerLabel->text().isEmpty());
    EXPECT_EQ(box->okButton->text(), "确定");
    EXPECT_TRUE(box->okButton->isDefault());
    EXPECT_EQ(box->systemInfoButton->text(), "系统信息(&S)...");

    EXPECT_FALSE(box->iconHolder->isVisible());
    // Checked first because two empty pixmaps would compare equal below and prove nothing.
    ASSERT_FALSE(box->iconPicture->pixmap().isNull());
    EXPECT_EQ(box->iconPicture->pixmap().toImage(), box->iconHolder->pixmap().toImage());

    EXPECT_EQ(box->siteLink->palette().color(QPalette::WindowText),
              box->palette().color(QPalette::Highlight));
    EXPECT_EQ(box->siteLink->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box->separatorLines[0]->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(box->separatorLines[1]->palette().color(QPalette::Window), QColor(Qt::white));
    // QRect's bottom() is the last row inside the rectangle, so the next row is bottom() + 1. A
    // line at y 100 with height 1 has bottom 100, and the white line must start at 101, without a
    // gap or overlap.
    EXPECT_EQ(box->separatorLines[0]->geometry().bottom() + 1,
              box->separatorLines[1]->geometry().top());
}

TEST_F(AboutTest, AboutBoxIsAFixedModelessDialogInTheMiddleOfTheScreen) {
    help->showAbout();
    AboutDialog* box = help->aboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QPoint middle = box->screen()->availableGeometry().center();
    // Centres are whole pixels, so halving an odd difference can leave the box one pixel off in
    // one direction; more than that fails.
    EXPECT_LE((box->frameGeometry().center() - middle).manhattanLength(), 1);
}

TEST_F(AboutTest, EnterAndEscapeCloseTheBox) {
    // Key_Return is the main key and Key_Enter the one on the number pad, which Qt reports
    // separately. Each pass opens a new box, since the last one must be gone.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        AboutDialog* box = openActive();
        ASSERT_NE(box, nullptr) << key;
        QWidget* focus = QApplication::focusWidget();
        // Sending the key to the OK button would prove little if the user's keys went elsewhere,
        // so the initial focus is checked first.
        ASSERT_EQ(focus, box->okButton) << key;
        QTest::keyClick(focus, key);
        EXPECT_TRUE(waitUntilGone()) << key;
        EXPECT_EQ(openAboutBoxes(), 0) << key;
    }
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AboutTest, OkButtonClosesTheBox) {
    help->showAbout();
    ASSERT_NE(help->aboutBox(), nullptr);
    QTest::mouseClick(help->aboutBox()->okButton, Qt::LeftButton);
    EXPECT_TRUE(waitUntilGone());
    EXPECT_EQ(openAboutBoxes(), 0);
}

// Covers three states: a visible box is reused, a hidden one is shown again, and a closed one is
// replaced by a new box.
TEST_F(AboutTest, AboutShowsOneBoxAtATime) {
    help->showAbout();
    // A QPointer turns null when its object is destroyed, so the test can watch the box go without
    // holding a dangling pointer.
    QPointer<AboutDialog> first = help->aboutBox();
    ASSERT_NE(first, nullptr);
    help->showAbout();
    EXPECT_EQ(help->aboutBox(), first);
    EXPECT_EQ(openAboutBoxes(), 1);

    // A box that was hidden, not closed, comes back as it was.
    first->hide();
    help->showAbout();
    EXPECT_EQ(help->aboutBox(), first);
    EXPECT_TRUE(first->isVisible());

    first->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    help->showAbout();
    ASSERT_NE(help->aboutBox(), nullptr);
    EXPECT_TRUE(help->aboutBox()->isVisible());
    EXPECT_EQ(openAboutBoxes(), 1);
}

TEST_F(AboutTest, SiteLinkOpensTheWebsiteSectionOfTheHelp) {
    help->showAbout();
    AboutDialog* box = help->aboutBox();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->siteLink, Qt::LeftButton);
    EXPECT_EQ(launcher.launches, (Launches{{"url", "file:///opt/orvanta/help.html#website", {}}}));
    EXPECT_TRUE(box->isVisible());
}

// The fake starts with no programs on the PATH, so the first press ends in a message. Once
// hardinfo is added, the second press starts it by its full path, which shows that the search is
// made again on each press.
TEST_F(AboutTest, SystemInformationButtonStartsAToolOrSaysThereIsNone) {
    AboutDialog* box = openActive();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->systemInfoButton, Qt::LeftButton);
    EXPECT_TRUE(launcher.launches.empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, kSysInfoUnavailable);
    EXPECT_EQ(dialogs.shown[0].caption, kApplicationTitle);
    EXPECT_TRUE(box->isVisible());

    // Alt+S presses the button, as its caption promises.
    facts.programsOnPath["hardinfo"] = "/usr/bin/hardinfo";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // A button pressed by its shortcut shows itself pressed for a moment before it acts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !launcher.launches.empty(); }, 5000));
    EXPECT_EQ(launcher.launches, (Launches{{"program", "/usr/bin/hardinfo", {}}}));
    // Still the one message from the first press: a successful start shows none.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(help->aboutBox(), box);
}

// The owner sits in a unique_ptr so that it can be destroyed while ownHelp lives on.
TEST_F(AboutTest, BoxGoesWithItsOwner) {
    auto owner = std::make_unique<QWidget>();
    HelpCommands ownHelp("/opt/orvanta", launcher, facts, dialogs, owner.get());
    ownHelp.showAbout();
    QPointer<AboutDialog> box = ownHelp.aboutBox();
    ASSERT_NE(box, nullptr);
    // Having a parent widget must not embed the box in it; it stays a window of its own.
    EXPECT_TRUE(box->isWindow());
    owner.reset();
    // No events run in between, so the box must be destroyed together with its owner and not by a
    // deferred deletion; ownHelp must then report null instead of a stale pointer.
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(ownHelp.aboutBox(), nullptr);
}

}  // namespace
