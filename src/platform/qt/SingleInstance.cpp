#include "platform/qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace {

constexpr auto kLockName = "instance.lock";
// The running program may have just taken the lock and not yet be listening.
constexpr int kAskLimitMs = 5000;
constexpr int kRetryPauseMs = 50;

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
    QDir().mkpath(dataFolder_);
    if (lock_.tryLock(0)) {
        listen();
        return true;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        return true;
    }
    askRunningProgram();
    return false;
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
            socket->disconnectFromServer();
        }
        bringWindowToFront();
        emit activationRequested();
    });
    if (!server_->listen(name)) {
        // Later starts then cannot reach this program; they still end, and this one runs on.
        qWarning("Orvanta: cannot listen for later starts: %s", qPrintable(server_->errorString()));
    }
}

void SingleInstance::askRunningProgram() const {
    const QString name = serverName(dataFolder_);
    const QDeadlineTimer deadline(kAskLimitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(kRetryPauseMs);
    }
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
