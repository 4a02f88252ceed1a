#pragma once

#include <QString>
#include <QTcpServer>
#include <QThread>

// Serves the files of one folder over HTTP on 127.0.0.1, one request per connection, from a
// thread of its own, as a real server answers whatever the program's own thread is doing.
class MemberPageServer : public QObject {
public:
    // Starts listening on a free port at once.
    explicit MemberPageServer(QString folder);
    ~MemberPageServer() override;
    bool listening() const { return server_.isListening(); }
    QString url(const QString& path) const;

private:
    void answer(QTcpSocket* socket);

    QString folder_;
    QTcpServer server_{this};
    QThread thread_;
};
