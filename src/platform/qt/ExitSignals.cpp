/*
 * Carries a signal out of its handler into the Qt event loop through a pipe. The handler writes
 * one byte, the socket notifier wakes on the read end, and drainPipe makes the exit request there,
 * where ordinary code may run.
 */
#include "platform/qt/ExitSignals.h"

#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace {

// The handler may run on any thread at any moment, so it sees the pipe only through a lock-free
// atomic.
std::atomic<int> pipeWriteEnd{-1};
// A lock inside the atomic could deadlock when the signal interrupts the thread holding it.
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int) {
    // write may change errno while the interrupted code has yet to read its own value.
    const int savedErrno = errno;
    const int fd = pipeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a pending request, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

ExitSignals::ExitSignals(std::function<void()> onExitRequest, QObject* parent)
    : QObject(parent), onExitRequest_(std::move(onExitRequest)) {
    Q_ASSERT(pipeWriteEnd.load() < 0);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("orvanta: no pipe for exit signals; they end the program at once");
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ExitSignals::drainPipe);
    // Published before the handlers go in, so the first signal already finds the pipe.
    pipeWriteEnd.store(writeEnd_);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &previous_[i]);
    }
}

ExitSignals::~ExitSignals() {
    if (writeEnd_ < 0) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &previous_[i], nullptr);
    }
    // Withdrawn only after the old handlers are back, and before the descriptors are closed.
    pipeWriteEnd.store(-1);
    notifier_.reset();
    ::close(writeEnd_);
    ::close(readEnd_);
}

void ExitSignals::drainPipe() {
    char bytes[64];
    // The pipe is non-blocking, so the loop ends once it is empty; bytes left behind would wake
    // the notifier again.
    while (::read(readEnd_, bytes, sizeof bytes) > 0) {
    }
    if (requested_) {
        return;
    }
    // Set before the call, so that a signal served by an event loop inside the callback does not
    // repeat the request.
    requested_ = true;
    onExitRequest_();
}

#endif
