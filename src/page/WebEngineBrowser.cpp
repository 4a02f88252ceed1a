#include "page/WebEngineBrowser.h"

#include "page/PageAddress.h"
#include "page/PageScripts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

// A page that never opens a dialog of its own: the browser stays silent, as the program only
// reads what the page shows.
bool answersPageQuestionYes(bool programNavigating, const QString& question) {
    // The engine asks this through the page's confirm hook when a page with a "beforeunload"
    // handler is left.
    const QString leavePage = QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
    return programNavigating && question == leavePage;
}

class SilentPage : public QWebEnginePage {
public:
    SilentPage(QWebEngineProfile* profile, QObject* parent, const bool& leaving,
               std::function<void(const QString&)> consoleMessage)
        : QWebEnginePage(profile, parent),
          leaving_(leaving),
          consoleMessage_(std::move(consoleMessage)) {
        connect(this, &QWebEnginePage::certificateError,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    }

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString& question) override {
        return answersPageQuestionYes(leaving_, question);
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    // Console output of the QQ pages is neither shown nor logged: it may carry account data. It
    // is only where the page's answer observer speaks to the program.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        consoleMessage_(message);
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
    // A link that asks for a new window opens in this one.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    const bool& leaving_;
    std::function<void(const QString&)> consoleMessage_;
};

WebEngineBrowser::WebEngineBrowser(const QString& storageName) {
    // The page's scripts live in a library of their own.
    Q_INIT_RESOURCE(page);
    profile_ = storageName.isEmpty() ? new QWebEngineProfile(this)
                                     : new QWebEngineProfile(storageName, this);
    if (!storageName.isEmpty()) {
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    view_ = new QWebEngineView;
    page_ = new SilentPage(profile_, view_, navigationPending_, [this](const QString& message) {
        if (const auto titles = pagescripts::readTitlesTold(message)) {
            if (onGroupTitles) {
                onGroupTitles(*titles);
            }
            return;
        }
        if (const auto answer = pagescripts::readServiceAnswer(message);
            answer && onServiceAnswer) {
            onServiceAnswer(*answer);
        }
    });
    view_->setPage(page_);
    const std::pair<const char*, QString> observers[] = {
        {"answerObserver", pagescripts::answerObserver()},
        {"titleObserver", pagescripts::titleObserver()},
    };
    for (const auto& [name, source] : observers) {
        QWebEngineScript observer;
        observer.setName(name);
        observer.setSourceCode(source);
        observer.setInjectionPoint(QWebEngineScript::DocumentCreation);
        observer.setWorldId(QWebEngineScript::MainWorld);
        observer.setRunsOnSubFrames(false);
        page_->scripts().insert(observer);
    }
    connect(page_, &QWebEnginePage::loadStarted, this, [this] { navigationPending_ = false; });
    // The window says in its own words that the page cannot be reached, instead of Chromium's
    // English error page.
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) { loadFinished(); });
    // Picking a group changes only the address's fragment: no page loads, but the address is
    // new all the same.
    connect(page_, &QWebEnginePage::urlChanged, this, [this] { documentComplete(); });
    // A page whose renderer has gone answers no read until it is loaded again.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (onPageGone) {
            onPageGone();
        }
    });
    // Only the cookies' names and domains are kept, never their values: enough to tell a login
    // once saved from none. The engine tells of the cookies it sets, not of those it reads from
    // the profile, so those are read from its cookie file before it opens it. A cookie the
    // service takes back still counts: the login was saved, and has run out.
    if (!storageName.isEmpty()) {
        readSavedCookieNames(profile_->persistentStoragePath() + "/Cookies");
    }
    connect(profile_->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& c) {
                cookies_.emplace(c.name().toStdString(), c.domain().toStdString());
            });
}

WebEngineBrowser::~WebEngineBrowser() {
    // The page must go before its profile.
    delete view_;
}

void WebEngineBrowser::documentComplete() {
    if (onDocumentComplete) {
        onDocumentComplete(page_->url().toString().toStdString());
    }
}

// The engine tells of a failed load both by loadFinished and by loadingChanged, in either order;
// the page is told unreachable once both have come.
void WebEngineBrowser::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        loadDone_ = false;
        loadUnreachable_ = false;
        return;
    }
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
        return;
    }
    switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
        case QWebEngineLoadingInfo::DnsErrorDomain:
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            loadUnreachable_ = true;
            break;
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            loadUnreachable_ = info.errorCode() >= 500;
            break;
        default:
            break;
    }
    if (loadDone_) {
        tellUnreachable();
    }
}

void WebEngineBrowser::readSavedCookieNames(const QString& file) {
    if (!QFileInfo::exists(file)) {
        return;
    }
    const QString connection = QStringLiteral("orvanta-saved-cookies");
    {
        QSqlDatabase cookies = QSqlDatabase::addDatabase("QSQLITE", connection);
        cookies.setDatabaseName(file);
        cookies.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (cookies.open()) {
            QSqlQuery names(cookies);
            if (names.exec("SELECT name, host_key FROM cookies")) {
                while (names.next()) {
                    cookies_.emplace(names.value(0).toString().toStdString(),
                                     names.value(1).toString().toStdString());
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

void WebEngineBrowser::loadFinished() {
    loadDone_ = true;
    documentComplete();
    tellUnreachable();
}

void WebEngineBrowser::tellUnreachable() {
    if (std::exchange(loadUnreachable_, false) && onPageUnreachable) {
        onPageUnreachable();
    }
}

bool WebEngineBrowser::holdsLoginFor(const std::string& url) const {
    for (const auto& [name, domain] : cookies_) {
        if (isLoginCookieOf(url, name, domain)) {
            return true;
        }
    }
    return false;
}

void WebEngineBrowser::navigate(const std::string& url) {
    wake();
    navigationPending_ = true;
    page_->load(QUrl(QString::fromStdString(url)));
}

void WebEngineBrowser::refresh() {
    // A navigation that has not begun yet loads its page afresh anyway; reloading now would
    // cancel it and reload the page being left.
    if (!navigationPending_) {
        page_->triggerAction(QWebEnginePage::Reload);
    }
}

std::string WebEngineBrowser::locationUrl() const {
    return page_->url().toString().toStdString();
}

void WebEngineBrowser::readGroupTitles(std::function<void(const GroupTitles&)> done) {
    wake();
    page_->runJavaScript(pagescripts::titles(),
                         [done](const QVariant& result) { done(pagescripts::readTitles(result)); });
}

void WebEngineBrowser::readBodyText(std::function<void(const std::optional<std::string>&)> done) {
    wake();
    page_->runJavaScript(pagescripts::bodyText(),
                         [done](const QVariant& result) { done(pagescripts::readText(result)); });
}

void WebEngineBrowser::readMemberRows(std::function<void(const std::optional<MemberTable>&)> done) {
    wake();
    page_->runJavaScript(pagescripts::memberRows(), [done](const QVariant& result) {
        done(pagescripts::readMemberRows(result));
    });
}

void WebEngineBrowser::readLoadState(std::function<void(const std::optional<LoadState>&)> done) {
    wake();
    page_->runJavaScript(pagescripts::loadState(), [done](const QVariant& result) {
        done(pagescripts::readLoadState(result));
    });
}

void WebEngineBrowser::readGroupChooser(
    std::function<void(const std::optional<std::vector<ChooserGroup>>&)> done) {
    wake();
    page_->runJavaScript(pagescripts::chooserGroups(), [done](const QVariant& result) {
        done(pagescripts::readChooserGroups(result));
    });
}

void WebEngineBrowser::openChooserGroup(
    const std::string& number, std::function<void(const std::optional<ChooserClick>&)> done) {
    wake();
    page_->runJavaScript(pagescripts::openGroup(number), [done](const QVariant& result) {
        done(pagescripts::readOpenGroup(result));
    });
}

void WebEngineBrowser::setResting(bool resting) {
    using State = QWebEnginePage::LifecycleState;
    if (resting) {
        // Only a page that counts as hidden can be frozen; a run's scrolling may have left it
        // counting as shown.
        if (page_->isVisible() && !(view_->isVisible() && !view_->window()->isMinimized())) {
            page_->setVisible(false);
        }
        if (!page_->isVisible()) {
            page_->setLifecycleState(State::Frozen);
        }
    } else {
        wake();
        if (!page_->isVisible() && view_->isVisible() && !view_->window()->isMinimized()) {
            page_->setVisible(true);
        }
    }
}

void WebEngineBrowser::wake() {
    if (page_->lifecycleState() != QWebEnginePage::LifecycleState::Active) {
        page_->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    }
}

void WebEngineBrowser::scrollToBottom() {
    wake();
    // A hidden or minimised view hides its page from Chromium, which then runs the page's timers
    // once a second. While the program scrolls, the page counts as shown again; the view showing
    // or hiding sets it anew.
    if (!page_->isVisible()) {
        page_->setVisible(true);
    }
    page_->runJavaScript(
        pagescripts::scroll(view_->isVisible() && !view_->window()->isMinimized()));
}
