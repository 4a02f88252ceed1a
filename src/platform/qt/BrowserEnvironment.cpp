#include "platform/qt/BrowserEnvironment.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <cstdio>

void prepareBrowserEnvironment() {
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
}
