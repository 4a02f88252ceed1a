#pragma once

#include <QString>
#include <QtGlobal>

// Sets up what the embedded browser needs before the application object exists. Unless
// `verbose`, only the program's own lines reach standard error: a timer mails whatever a run
// prints, and the engine's start-up report is no news to its reader. Tests and benchmarks keep
// every message.
void prepareBrowserEnvironment(bool verbose = true);

// Whether a message of the window toolkit or the browser engine is one the program prints: its
// own lines begin "orvanta:", and a fatal message is printed whoever sends it.
bool isProgramMessage(QtMsgType type, const QString& text);
