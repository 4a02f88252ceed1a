#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTranslator>
#include <QWebEngineView>
#include <cstdio>
#include <string>

#include "app/ApplicationFolder.h"
#include "app/MainWindow.h"
#include "page/WebEngineBrowser.h"
#include "platform/WindowsVersionName.h"
#include "platform/qt/BrowserEnvironment.h"
#include "platform/qt/ExitSignals.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtLauncher.h"
#include "platform/qt/QtSystemFacts.h"
#include "platform/qt/SingleInstance.h"

int main(int argc, char* argv[]) {
    prepareBrowserEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvanta");
    // The interface is Chinese: Qt's own buttons and dialogs (是/否, 确定, the file dialogs)
    // should be too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), "qt", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    // Before the browser opens the profile, which two programs must not share.
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!instance.claim()) {
        return 0;
    }

    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    const OpenedFolder appFolder = openApplicationFolder(
        programFolder,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    if (!appFolder.problem.empty()) {
        std::fprintf(stderr, "orvanta: %s\n", appFolder.problem.c_str());
    }

    WebEngineBrowser browser(QStringLiteral("Orvanta"));
    QtDialogs dialogs;
    QtLauncher launcher;
    QtSystemFacts systemFacts;
    QtClock clock;
    MainWindow form(MainWindowEnvironment{
        .browser = browser,
        .browserView = browser.view(),
        .dialogs = dialogs,
        .filePicker = dialogs,
        .launcher = launcher,
        .systemFacts = systemFacts,
        .clock = clock,
        .appFolder = appFolder.path,
        .programFolder = programFolder,
        .systemVersion = windowsVersionName,
    });
    dialogs.setOwner(&form);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.adjustSize();
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
    form.show();
    instance.setWindow(&form);
    // A logout or a `kill` shuts down the way the close box does: list saved, folders removed.
    ExitSignals exitSignals([&form] { form.close(); });
    return QApplication::exec();
}
