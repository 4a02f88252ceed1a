#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QWidget;

// One program per user. Two copies would share one browser profile (cookies, storage), which
// Chromium does not allow: the first start holds a lock in the profile's data folder and listens
// on a local socket; a later start finds the lock taken, asks the first program to bring its
// window to the front, and should then end. A lock whose program no longer runs (killed, or
// after a power cut) is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // dataFolder: where the browser keeps the user's profile; it is created when missing.
    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance() override;

    // True when no other program of this user runs, and this one now holds the lock. False when
    // one does; it has then been asked to show its window. A lock that cannot be made at all (a
    // data folder that cannot be written) keeps no program from running.
    bool claim();
    // As claim(), but a program that already runs is not asked for its window: the command
    // line's batch hands its work over instead.
    bool claimQuietly();
    // Asks the program that runs to bring its window to the front; false when it could not be
    // reached.
    bool askRunningProgram() const;

    // Hands a batch of these groups (comma-separated; empty for the groups ticked last) to the
    // program that runs, and passes each line it prints on to `print`; its exit code, or nothing
    // when it could not be reached or broke off.
    std::optional<int> handBatchOver(const QString& groups,
                                     const std::function<void(const QString&)>& print) const;

    // How this program runs a batch handed to it: the groups, where its lines go, and where its
    // exit code goes once it is over.
    std::function<void(const QString& groups, std::function<void(const QString&)> print,
                       std::function<void(int)> done)>
        onBatch;

    // The window that later starts bring to the front.
    void setWindow(QWidget* window);

    // The local socket's name for the data folder: the same folder always gives the same name,
    // and the socket lies in the user's own runtime folder.
    static QString serverName(const QString& dataFolder);

signals:
    // A later start asked for the window; emitted after it was brought to the front.
    void activationRequested();

private:
    void listen();
    void heard(class QLocalSocket* socket);
    void bringWindowToFront();

    QString dataFolder_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};
