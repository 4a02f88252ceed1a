#include "platform/qt/BrowserEnvironment.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QByteArray>
#include <QCoreApplication>
#include <cstdio>

namespace {

QtMessageHandler toolkitHandler = nullptr;

void printProgramMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (isProgramMessage(type, text) && toolkitHandler) {
        toolkitHandler(type, context, text);
    }
}

}  // namespace

bool isProgramMessage(QtMsgType type, const QString& text) {
    return type == QtFatalMsg || text.startsWith(QLatin1String("orvanta:"));
}

void prepareBrowserEnvironment(bool verbose) {
    // Chromium refuses to run as root inside its sandbox. Only then is the sandbox switched
    // off; an ordinary user keeps it. Flags the user set in QTWEBENGINE_CHROMIUM_FLAGS (a
    // proxy, say) stay in force. Windows has no root, and its sandbox runs for every user.
#ifndef _WIN32
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr,
                     "orvanta: running as root, so the browser runs without its sandbox.\n");
    }
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Offscreen there is no OpenGL to share: Qt Quick, which the browser view draws through,
    // renders in software instead of failing to make a context and saying so.
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen") &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    if (verbose) {
        return;
    }
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) {
        // Chromium's own log then holds only what ends it.
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    toolkitHandler = qInstallMessageHandler(printProgramMessages);
}
