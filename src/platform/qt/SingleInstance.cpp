#include "platform/qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace {

constexpr auto kLockName = "instance.lock";
// The running program may have just taken the lock and not yet be listening.
constexpr int kAskLimitMs = 5000;
constexpr int kRetryPauseMs = 50;
// What a later start says: show the window, or run a batch of these groups. A start of an older
// program says nothing and only connects.
constexpr QByteArrayView kShow = "show\n";
constexpr QByteArrayView kBatch = "batch ";
constexpr QByteArrayView kExit = "exit ";
// A batch that is handed over may take hours.
constexpr int kBatchLimitMs = 24 * 3600 * 1000;

}  // namespace

SingleInstance::SingleInstance(const QString& dataFolder)
    : dataFolder_(dataFolder), lock_(QDir(dataFolder).filePath(kLockName)) {
    // Only a program that no longer runs leaves a lock to take over, however long it ran.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& dataFolder) {
    // A hash keeps the socket's path short, as a local socket's path must be, whatever the
    // data folder's length.
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("orvanta-") + QString::fromLatin1(hash);
#ifdef Q_OS_WIN
    // A named pipe, which the system keeps apart per user session already.
    return name;
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(name);
#endif
}

bool SingleInstance::claim() {
    if (claimQuietly()) {
        return true;
    }
    askRunningProgram();
    return false;
}

bool SingleInstance::claimQuietly() {
    QDir().mkpath(dataFolder_);
    if (lock_.tryLock(0)) {
        listen();
        return true;
    }
    return lock_.error() != QLockFile::LockFailedError;
}

void SingleInstance::setWindow(QWidget* window) {
    window_ = window;
}

void SingleInstance::listen() {
    const QString name = serverName(dataFolder_);
    // Holding the lock, no other program of the user listens: a socket left by a killed
    // program is in the way and goes.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A start that only connects, as an older program's does, asks for the window too.
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                if (!socket->property("heard").toBool()) {
                    socket->setProperty("heard", true);
                    bringWindowToFront();
                    emit activationRequested();
                }
            });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { heard(socket); });
        }
    });
    if (!server_->listen(name)) {
        // Later starts then cannot reach this program; they still end, and this one runs on.
        qWarning("orvanta: cannot listen for later starts: %s", qPrintable(server_->errorString()));
    }
}

void SingleInstance::heard(QLocalSocket* socket) {
    if (socket->property("heard").toBool() || !socket->canReadLine()) {
        return;
    }
    socket->setProperty("heard", true);
    const QByteArray line = socket->readLine();
    if (!line.startsWith(kBatch) || !onBatch) {
        socket->disconnectFromServer();
        bringWindowToFront();
        emit activationRequested();
        return;
    }
    const QString groups = QString::fromUtf8(line.mid(kBatch.size()).trimmed());
    const QPointer<QLocalSocket> peer(socket);
    onBatch(
        groups,
        [peer](const QString& text) {
            if (peer) {
                peer->write(text.toUtf8().replace('\n', ' ') + '\n');
                peer->flush();
            }
        },
        [peer](int exitCode) {
            if (peer) {
                peer->write(kExit.toByteArray() + QByteArray::number(exitCode) + '\n');
                peer->flush();
                peer->disconnectFromServer();
            }
        });
}

// Connects to the running program, retrying while it may still be starting to listen.
static bool connectToRunning(QLocalSocket& socket, const QString& name) {
    const QDeadlineTimer deadline(kAskLimitMs);
    while (!deadline.hasExpired()) {
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            return true;
        }
        QThread::msleep(kRetryPauseMs);
    }
    return false;
}

bool SingleInstance::askRunningProgram() const {
    QLocalSocket socket;
    if (!connectToRunning(socket, serverName(dataFolder_))) {
        return false;
    }
    socket.write(kShow.toByteArray());
    socket.waitForBytesWritten(kAskLimitMs);
    const bool asked = socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return asked;
}

std::optional<int> SingleInstance::handBatchOver(
    const QString& groups, const std::function<void(const QString&)>& print) const {
    QLocalSocket socket;
    if (!connectToRunning(socket, serverName(dataFolder_))) {
        return std::nullopt;
    }
    socket.write(kBatch.toByteArray() + groups.toUtf8() + '\n');
    socket.waitForBytesWritten(kAskLimitMs);
    const QDeadlineTimer deadline(kBatchLimitMs);
    while (!deadline.hasExpired()) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine().chopped(1);
            if (line.startsWith(kExit)) {
                bool ok = false;
                const int exitCode = line.mid(kExit.size()).toInt(&ok);
                return ok ? std::optional<int>(exitCode) : std::nullopt;
            }
            print(QString::fromUtf8(line));
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            return std::nullopt;
        }
        socket.waitForReadyRead(1000);
    }
    return std::nullopt;
}

void SingleInstance::bringWindowToFront() {
    if (!window_) {
        return;
    }
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
}
