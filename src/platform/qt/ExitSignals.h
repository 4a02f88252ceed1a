#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

#ifdef _WIN32
// Windows sends a window program none of these signals; logging off closes the window through
// Qt's session handling. There the object watches nothing.
class ExitSignals : public QObject {
    Q_OBJECT

public:
    explicit ExitSignals(std::function<void()>, QObject* parent = nullptr) : QObject(parent) {}
};
#else

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a `kill`, Ctrl+C in a terminal) into one call of
// `onExitRequest` on the thread that created this object, from its event loop, so the program
// can shut down as it does when its window is closed. Later signals change nothing. Only one
// instance may exist at a time; its destructor puts back the handlers it replaced.
class ExitSignals : public QObject {
    Q_OBJECT

public:
    explicit ExitSignals(std::function<void()> onExitRequest, QObject* parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

private:
    void drainPipe();

    std::function<void()> onExitRequest_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(kSignals)] = {};
    bool requested_ = false;
};
#endif
