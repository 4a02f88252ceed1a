#pragma once

#include <QtGlobal>

#include "platform/qt/BrowserEnvironment.h"

// For a test or benchmark with the real browser, before its QApplication: offscreen unless
// QT_QPA_PLATFORM names a platform, and the browser's own settings.
inline void prepareOffscreenBrowser() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    prepareBrowserEnvironment();
}
