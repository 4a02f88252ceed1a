#pragma once

#include <QString>
#include <QTcpServer>

// Serves the files of one folder over HTTP on 127.0.0.1, one request per connection.
class MemberPageServer : public QObject {
public:
    explicit MemberPageServer(QString folder);
    bool listen();
    QString url(const QString& path) const;

private:
    void answer(QTcpSocket* socket);

    QString folder_;
    QTcpServer server_;
};
