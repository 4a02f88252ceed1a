#include "e2e/RealPageServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

constexpr auto kLoginCookie = "skey=orvanta-test-login";

// Names reach the page as the service sends them: escaped for HTML, a space as "&nbsp;" and an
// apostrophe as "&#39;".
QString escaped(const std::string& text) {
    QString out;
    for (const QChar c : QString::fromStdString(text)) {
        switch (c.unicode()) {
            case ' ':
                out += "&nbsp;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

const char* kindName(GroupKind kind) {
    switch (kind) {
        case GroupKind::Created:
            return "create";
        case GroupKind::Managed:
            return "manage";
        case GroupKind::Joined:
            break;
    }
    return "join";
}

bool holdsLoginCookie(const QByteArray& cookieHeader) {
    for (const QByteArray& cookie : cookieHeader.split(';')) {
        if (cookie.trimmed() == kLoginCookie) {
            return true;
        }
    }
    return false;
}

// The fields of a form body, sent as "application/x-www-form-urlencoded" or, as a FormData is,
// "multipart/form-data".
QUrlQuery formOf(const QByteArray& type, const QByteArray& body) {
    const qsizetype boundaryAt = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || boundaryAt < 0) {
        return QUrlQuery(QString::fromUtf8(body));
    }
    QUrlQuery form;
    const QByteArray boundary = "--" + type.mid(boundaryAt + 9).trimmed();
    qsizetype at = body.indexOf(boundary);
    while (at >= 0) {
        const qsizetype next = body.indexOf(boundary, at + boundary.size());
        if (next < 0) {
            break;
        }
        const QByteArray part = body.mid(at + boundary.size(), next - at - boundary.size());
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        const qsizetype nameAt = part.indexOf("name=\"");
        if (headEnd >= 0 && nameAt >= 0 && nameAt < headEnd) {
            const qsizetype nameEnd = part.indexOf('"', nameAt + 6);
            const QByteArray name = part.mid(nameAt + 6, nameEnd - nameAt - 6);
            QByteArray value = part.mid(headEnd + 4);
            value.chop(2);  // the line end before the next boundary
            form.addQueryItem(QString::fromUtf8(name), QString::fromUtf8(value));
        }
        at = next;
    }
    return form;
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray contentType(const QString& name) {
    if (name.endsWith(".js")) {
        return "application/javascript; charset=utf-8";
    }
    if (name.endsWith(".css")) {
        return "text/css; charset=utf-8";
    }
    if (name.endsWith(".svg")) {
        return "image/svg+xml";
    }
    return "text/html; charset=utf-8";
}

}  // namespace

RealPageServer::RealPageServer(std::vector<RealGroup> groups)
    : groups_(std::make_shared<const std::vector<RealGroup>>(std::move(groups))) {
    for (QTcpServer* server : {&server_, &serverV6_}) {
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket, buffer] { read(socket, buffer); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    if (server_.listen(QHostAddress::LocalHost, 0)) {
        // Without IPv6 the browser falls back to 127.0.0.1 for "localhost".
        serverV6_.listen(QHostAddress::LocalHostIPv6, server_.serverPort());
        moveToThread(&thread_);
        thread_.start();
    }
}

RealPageServer::~RealPageServer() {
    thread_.quit();
    thread_.wait();
}

QString RealPageServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
}

QString RealPageServer::memberPageUrl() const {
    return url("member.html");
}

QString RealPageServer::loginUrl() const {
    return url("cgi-bin/login");
}

void RealPageServer::setGroups(std::vector<RealGroup> groups) {
    auto shared = std::make_shared<const std::vector<RealGroup>>(std::move(groups));
    const QMutexLocker lock(&groupsLock_);
    groups_ = std::move(shared);
}

void RealPageServer::answerGroupListWith(std::string body) {
    const QMutexLocker lock(&groupsLock_);
    groupListAnswer_ = std::move(body);
}

std::shared_ptr<const std::vector<RealGroup>> RealPageServer::groups() const {
    const QMutexLocker lock(&groupsLock_);
    return groups_;
}

void RealPageServer::expireLoginDuring(const std::string& gid, int memberRequests) {
    const QMutexLocker lock(&loginLock_);
    expireIn_ = gid;
    expireInAfter_ = memberRequests;
}

void RealPageServer::delayMembersOf(const std::string& gid, int ms) {
    const QMutexLocker lock(&delaysLock_);
    groupDelays_[gid] = ms;
}

int RealPageServer::delayOf(const Request& memberRequest) const {
    const std::string gid =
        formOf(memberRequest.type, memberRequest.body).queryItemValue("gc").toStdString();
    const QMutexLocker lock(&delaysLock_);
    const auto own = groupDelays_.find(gid);
    return own != groupDelays_.end() ? own->second : delayMs_.load();
}

void RealPageServer::renewLogin() {
    const QMutexLocker lock(&loginLock_);
    expireIn_.clear();
    loginLost_ = false;
    expireAfter_ = -1;
}

bool RealPageServer::signedIn(const Request& request) const {
    return !loginsForgotten_ && holdsLoginCookie(request.cookie);
}

void RealPageServer::read(QTcpSocket* socket, const std::shared_ptr<QByteArray>& buffer) {
    *buffer += socket->readAll();
    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
    if (headEnd < 0 || socket->property("answered").toBool()) {
        return;
    }
    Request request;
    qsizetype bodyLength = 0;
    const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bodyLength = value.toLongLong();
        } else if (name == "cookie") {
            request.cookie = value;
        } else if (name == "content-type") {
            request.type = value;
        }
    }
    if (buffer->size() < headEnd + 4 + bodyLength) {
        return;
    }
    request.body = buffer->mid(headEnd + 4, bodyLength);
    socket->setProperty("answered", true);
    respond(socket, request);
}

void RealPageServer::respond(QTcpSocket* socket, const Request& request) {
    const QByteArray path = request.path.split('?').value(0);
    Reply reply;
    int delay = 0;
    if (path == "/cgi-bin/login") {
        reply.status = "302 Found";
        reply.extraHeaders = "Set-Cookie: " + QByteArray(kLoginCookie) +
                             "; Path=/; HttpOnly\r\nLocation: " + memberPageUrl().toUtf8() + "\r\n";
    } else if (path == "/cgi-bin/qun_mgr/get_group_list" && request.method == "POST") {
        reply = groupList(request);
    } else if (path == "/cgi-bin/qun_mgr/search_group_members" && request.method == "POST") {
        reply = members(request);
        delay = delayOf(request);
    } else {
        // Only plain names of files in the page's folder are served.
        const QString name = QString::fromUtf8(path.mid(1));
        QFile file(QDir(ORVANTA_REALPAGE_FOLDER).filePath(name));
        if (!name.isEmpty() && !name.contains('/') && !name.startsWith('.') &&
            file.open(QIODevice::ReadOnly)) {
            reply.type = contentType(name);
            reply.body = file.readAll();
            if (name == "realpage.js" && askWithFetch_) {
                reply.body.replace("var ASK_WITH_FETCH = false;", "var ASK_WITH_FETCH = true;");
            }
            if (name == "member.html" && signInOnVisit_) {
                reply.extraHeaders =
                    "Set-Cookie: " + QByteArray(kLoginCookie) + "; Path=/; HttpOnly\r\n";
            }
        } else {
            reply.status = "404 Not Found";
            reply.type = "text/plain";
            reply.body = "not found";
        }
    }
    if (reply.unanswered) {
        return;  // the socket stays open, with no answer, until the page gives up or goes
    }
    QByteArray bytes = "HTTP/1.1 " + reply.status + "\r\n";
    if (!reply.type.isEmpty()) {
        bytes += "Content-Type: " + reply.type + "\r\n";
    }
    bytes += reply.extraHeaders + "Content-Length: " + QByteArray::number(reply.body.size()) +
             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + reply.body;
    // A timer, not a wait: other requests are answered meanwhile.
    QTimer::singleShot(delay, Qt::PreciseTimer, this,
                       [socket = QPointer<QTcpSocket>(socket), bytes] {
                           if (socket) {
                               socket->write(bytes);
                               socket->disconnectFromHost();
                           }
                       });
}

int RealPageServer::memberRequestsFor(const std::string& gid) const {
    const QMutexLocker lock(&requestsLock_);
    const auto found = requestsFor_.find(gid);
    return found != requestsFor_.end() ? found->second : 0;
}

RealPageServer::Reply RealPageServer::groupList(const Request& request) const {
    Reply reply;
    reply.type = "application/json; charset=utf-8";
    if (!signedIn(request)) {
        reply.body = json({{"ec", 1}, {"em", "not logged in"}});
        return reply;
    }
    {
        const QMutexLocker lock(&groupsLock_);
        if (!groupListAnswer_.empty()) {
            reply.body = QByteArray::fromStdString(groupListAnswer_);
            return reply;
        }
    }
    QJsonObject answer{{"ec", 0}};
    QJsonArray lists[3];
    for (const RealGroup& group : *groups()) {
        lists[static_cast<int>(group.kind)].append(QJsonObject{
            {"gc", QString::fromStdString(group.gid)},
            {"gn", escaped(group.name)},
            {"tags", group.tags},
            {"levels", group.levels},
        });
    }
    for (const GroupKind kind : {GroupKind::Created, GroupKind::Managed, GroupKind::Joined}) {
        answer[kindName(kind)] = lists[static_cast<int>(kind)];
    }
    reply.body = json(answer);
    return reply;
}

RealPageServer::Reply RealPageServer::members(const Request& request) {
    Reply reply;
    reply.type = "application/json; charset=utf-8";
    const int number = ++memberRequests_;
    const int expireAfter = expireAfter_;
    const QUrlQuery form = formOf(request.type, request.body);
    const std::string gid = form.queryItemValue("gc").toStdString();
    bool loginLost = false;
    {
        const QMutexLocker lock(&loginLock_);
        if (!expireIn_.empty() && gid == expireIn_ && expireInAfter_-- <= 0) {
            loginLost_ = true;
        }
        loginLost = loginLost_;
    }
    // As the service answers once the login has run out.
    if (loginLost || !signedIn(request) || (expireAfter >= 0 && number > expireAfter)) {
        reply.body = json({{"ec", 1}});
        return reply;
    }
    const int first = form.queryItemValue("st").toInt();
    const int last = form.queryItemValue("end").toInt();
    const auto all = groups();
    const RealGroup* group = nullptr;
    for (const RealGroup& g : *all) {
        if (g.gid == gid) {
            group = &g;
        }
    }
    if (!group || first < 0 || last < first) {
        reply.body = json({{"ec", 2}, {"em", "bad request"}});
        return reply;
    }
    {
        const QMutexLocker lock(&requestsLock_);
        ++requestsFor_[gid];
    }
    if (group->unanswered) {
        reply.unanswered = true;
        return reply;
    }
    if (!group->memberAnswer.empty() || !group->memberStatus.empty()) {
        reply.body = QByteArray::fromStdString(group->memberAnswer);
        if (!group->memberStatus.empty()) {
            reply.status = QByteArray::fromStdString(group->memberStatus);
        }
        if (!group->memberType.empty()) {
            reply.type = QByteArray::fromStdString(group->memberType);
        }
        return reply;
    }
    // Since the service's redesign only a group's owner and admins may read its members.
    if (group->adminsOnly) {
        reply.body = json({{"ec", 7}, {"em", "require admin"}});
        return reply;
    }
    // The members as the live service states them: the number as a number, the times in Unix
    // seconds (0 for a join before May 2012 and for a member who never spoke), the level as a key
    // of the answer's level table; the page formats them.
    QJsonArray members;
    const int count = static_cast<int>(group->members.size());
    for (int i = first; i <= last && i < count; ++i) {
        const RealMember& m = group->members[static_cast<std::size_t>(i)];
        QJsonObject member{
            {"uin", static_cast<qint64>(std::stoll(m.number))},
            {"role", m.role},
            {"nick", escaped(m.nick)},
            {"card", escaped(m.card)},
            {"g", m.gender},
            {"qage", m.qage},
            {"join_time", static_cast<qint64>(m.joinTime)},
            {"last_speak_time", static_cast<qint64>(m.lastSpeakTime)},
            {"lv", QJsonObject{{"level", m.level}, {"point", m.points}}},
            {"flag", m.flag},
            {"bad", m.badRecord},
        };
        if (group->tags) {
            member["tag"] = escaped(m.tag);
        }
        members.append(member);
    }
    QJsonObject levels;
    for (std::size_t level = 1; level <= levelNames().size(); ++level) {
        levels[QString::number(level)] = QString::fromStdString(levelNames()[level - 1]);
    }
    reply.body = json({{"ec", 0},
                       {"count", count},
                       {"max", group->maxMembers},
                       {"levelname", levels},
                       {"mems", members}});
    return reply;
}
