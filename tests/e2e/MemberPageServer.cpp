/*
 * Answers requests for the files of one folder from a socket server with its own thread. The
 * constructor listens first and starts the thread only if that worked. From then on a connection's
 * request line goes to answer(), which sends the file or a 404 and closes the connection.
 */
#include "e2e/MemberPageServer.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

MemberPageServer::MemberPageServer(QString folder) : folder_(std::move(folder)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (server_.listen(QHostAddress::LocalHost, 0)) {
        // The handlers above have this object as their context, so after the move they run in
        // thread_.
        moveToThread(&thread_);
        thread_.start();
    }
}

MemberPageServer::~MemberPageServer() {
    // A handler under way must finish before the folder and the server it uses are destroyed.
    thread_.quit();
    thread_.wait();
}

QString MemberPageServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
}

void MemberPageServer::answer(QTcpSocket* socket) {
    // The request line may arrive in pieces; nothing is consumed until its line end is there.
    if (!socket->canReadLine()) {
        return;
    }
    const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
    socket->readAll();
    const QString name = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]).mid(1) : "";
    QFile file(QDir(folder_).filePath(name));
    // Only plain names of files in the folder are served.
    const bool found = !name.isEmpty() && !name.contains('/') && file.open(QIODevice::ReadOnly);
    const QByteArray body = found ? file.readAll() : QByteArray("not found");
    socket->write(QByteArray(found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                  "Content-Type: text/html; charset=utf-8\r\n" + "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\n" + "Connection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
