#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWebEngineView>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Settings.h"
#include "app/MainWindow.h"
#include "history/ReportCommand.h"
#include "page/WebEngineBrowser.h"
#include "platform/WindowsVersionName.h"
#include "platform/qt/BrowserEnvironment.h"
#include "platform/qt/ExitSignals.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtLauncher.h"
#include "platform/qt/QtSystemFacts.h"
#include "platform/qt/SingleInstance.h"
#include "program/ApplicationFolder.h"
#include "program/ProgramOptions.h"

namespace {

void printLine(std::FILE* stream, const std::string& line) {
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

std::string joined(const std::vector<std::string>& numbers) {
    std::string list;
    for (const std::string& number : numbers) {
        list += (list.empty() ? "" : ",") + number;
    }
    return list;
}

// The member page's address. ORVANTA_MEMBER_PAGE_URL sets another, for tests only: they run
// the program against a test page on this machine.
std::string memberPageUrl() {
    const QString set = qEnvironmentVariable("ORVANTA_MEMBER_PAGE_URL");
    return set.isEmpty() ? std::string(kMemberPageUrl) : set.toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    const Result<ProgramOptions> parsed =
        parseProgramOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!parsed) {
        printLine(stderr, "orvanta: " + optionsProblemText(parsed.error()));
        printLine(stderr, "orvanta --help 显示用法。");
        return 1;
    }
    const ProgramOptions& options = *parsed;
    switch (options.action) {
        case ProgramOptions::Action::Help:
            std::fputs(programUsage().c_str(), stdout);
            return 0;
        case ProgramOptions::Action::Version:
            printLine(stdout, programVersion(ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR,
                                             ORVANTA_VERSION_PATCH));
            return 0;
        default:
            break;
    }
    if (options.action == ProgramOptions::Action::Report) {
        // Only the history is read: no window, no browser and no login.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName("Orvanta");
        const OpenedFolder folder = openApplicationFolder(
            QCoreApplication::applicationDirPath().toStdString(),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
        if (!folder.problem.empty()) {
            printLine(stderr, "orvanta: " + folder.problem);
        }
        const QtClock clock;
        return ReportCommand::run(folder.path, options.reportDays, clock,
                                  [](const std::string& line) { printLine(stdout, line); });
    }
    const bool batch = options.action == ProgramOptions::Action::Batch;
    // A timer or cron starts the batch where there may be no desktop at all.
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    prepareBrowserEnvironment(options.verbose);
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
    if (batch && !instance.claimQuietly()) {
        // The program's window is open on the same login: it runs the batch, and this start
        // passes on what it prints.
        const std::optional<int> exitCode = instance.handBatchOver(
            QString::fromStdString(joined(options.groups)),
            [](const QString& line) { printLine(stdout, line.toStdString()); });
        if (!exitCode) {
            printLine(stderr, "orvanta: 已经开着的程序没有接手批量提取。");
        }
        return exitCode.value_or(1);
    }
    if (!batch && !instance.claimQuietly()) {
        // One program per user: the one that runs shows its window, and this start ends.
        printLine(stderr, instance.askRunningProgram()
                              ? "orvanta: 程序已经开着，已把它的窗口显示出来。"
                              : "orvanta: 程序已经开着，但没能请它显示窗口。");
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
        .memberPageUrl = memberPageUrl(),
    });
    dialogs.setOwner(&form);
    if (batch) {
        // The batch runs in the window's own run and batch, with no window shown.
        const bool began = form.runBatchCommand(
            options.groups, [](const std::string& line) { printLine(stdout, line); },
            // Queued, as a command may end before the event loop has begun.
            [](int exitCode) {
                QTimer::singleShot(0, [exitCode] { QCoreApplication::exit(exitCode); });
            });
        ExitSignals exitSignals([&form] {
            form.closeOnExitSignal();
            QCoreApplication::exit(1);
        });
        const int exitCode = began ? QApplication::exec() : 1;
        // The batch ends as the window does when it closes: the staging folders go with it.
        form.close();
        return exitCode;
    }
    instance.onBatch = [&form](const QString& groups, std::function<void(const QString&)> print,
                               std::function<void(int)> done) {
        std::vector<std::string> numbers;
        for (const QString& number : groups.split(',', Qt::SkipEmptyParts)) {
            numbers.push_back(number.toStdString());
        }
        const bool began = form.runBatchCommand(
            numbers, [print](const std::string& line) { print(QString::fromStdString(line)); },
            [done](int exitCode) { done(exitCode); });
        if (!began) {
            print(QString::fromUtf8("程序正在提取，请等它结束后再试。"));
            done(1);
        }
    };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.adjustSize();
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
    form.show();
    instance.setWindow(&form);
    // A logout or a `kill` shuts down the way the close box does: list saved, folders removed.
    // Every event loop ends then, a box's that nobody closes among them.
    ExitSignals exitSignals([&form] {
        form.closeOnExitSignal();
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
