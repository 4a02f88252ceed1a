#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/RealPageData.h"

class QTcpSocket;

// A member page built like the real one, with the service it asks: the page's files from
// tests/fixtures/realpage and JSON answers for the group list and the members, all from a thread
// of its own, so that answers come whatever the program's thread is doing. The page is on
// 127.0.0.1; its login frame is addressed through "localhost", another origin.
class RealPageServer : public QObject {
public:
    // Starts listening on a free port at once.
    explicit RealPageServer(std::vector<RealGroup> groups);
    ~RealPageServer() override;

    bool listening() const { return server_.isListening(); }
    QString memberPageUrl() const;
    // Sets the login cookie and sends the browser back to the member page.
    QString loginUrl() const;
    // The address of one of the page's files on the page's own host.
    QString url(const QString& path) const;

    // Each member request is answered this much later, without holding up other requests.
    void setRequestDelayMs(int ms) { delayMs_ = ms; }
    // This group's member requests are answered this much later instead.
    void delayMembersOf(const std::string& gid, int ms);
    // Member requests after the n-th fail as the service fails them once a login has expired.
    void expireLoginAfter(int memberRequests) { expireAfter_ = memberRequests; }
    // The login runs out once this group's members have been asked for this many times.
    void expireLoginDuring(const std::string& gid, int memberRequests);
    // The user has logged in again: member requests are answered again.
    void renewLogin();
    // The member page itself sets the login cookie, as if its visitor had just logged in: a
    // program started on its own, with no one to click the login frame, is signed in.
    void setSignInOnVisit(bool signIn) { signInOnVisit_ = signIn; }
    // The service forgets every login: a saved login cookie is refused as one that has expired.
    void forgetLogins() { loginsForgotten_ = true; }
    int memberRequests() const { return memberRequests_; }
    // The member requests the page sent for one group.
    int memberRequestsFor(const std::string& gid) const;
    // The page asks the service with fetch() and reads each answer with json() at once, instead
    // of XMLHttpRequest; a page loaded from then on does.
    void setAskWithFetch(bool fetch) { askWithFetch_ = fetch; }
    void setGroups(std::vector<RealGroup> groups);
    // Group list requests are answered with this text instead, as the service may shape its lists
    // in ways of its own; an empty text gives the account's list again.
    void answerGroupListWith(std::string body);

private:
    struct Request {
        QByteArray method, path, cookie, type, body;
    };
    struct Reply {
        QByteArray status = "200 OK", type, body, extraHeaders;
        bool unanswered = false;
    };

    void read(QTcpSocket* socket, const std::shared_ptr<QByteArray>& buffer);
    void respond(QTcpSocket* socket, const Request& request);
    Reply groupList(const Request& request) const;
    Reply members(const Request& request);
    int delayOf(const Request& memberRequest) const;
    std::shared_ptr<const std::vector<RealGroup>> groups() const;
    bool signedIn(const Request& request) const;

    QTcpServer server_{this};
    // "localhost" may resolve to ::1 first; the same port there serves the same files.
    QTcpServer serverV6_{this};
    QThread thread_;
    mutable QMutex groupsLock_;
    std::shared_ptr<const std::vector<RealGroup>> groups_;
    std::string groupListAnswer_;
    std::atomic<int> delayMs_{0};
    mutable QMutex delaysLock_;
    mutable QMutex requestsLock_;
    std::map<std::string, int> requestsFor_;
    std::map<std::string, int> groupDelays_;
    std::atomic<int> expireAfter_{-1};
    std::atomic<bool> askWithFetch_{false};
    std::atomic<bool> signInOnVisit_{false};
    std::atomic<bool> loginsForgotten_{false};
    std::atomic<int> memberRequests_{0};
    QMutex loginLock_;
    std::string expireIn_;
    int expireInAfter_ = 0;
    bool loginLost_ = false;
};
