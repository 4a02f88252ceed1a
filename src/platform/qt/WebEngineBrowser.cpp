#include "platform/qt/WebEngineBrowser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariant>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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
    explicit SilentPage(QWebEngineProfile* profile, QObject* parent, const bool& leaving)
        : QWebEnginePage(profile, parent), leaving_(leaving) {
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
    // Console output of the QQ pages is neither shown nor logged: it may carry account data.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
    // A link that asks for a new window opens in this one.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    const bool& leaving_;
};

namespace {

constexpr auto kTitlesScript = R"(
(function () {
    function text(id) { var e = document.getElementById(id); return e ? e.innerText : null; }
    return [text("groupTit"), text("groupMemberTit")];
})())";

constexpr auto kBodyScript = R"(document.body ? document.body.innerText : null)";

// Every cell of rows 1 onward of every table, in document order, and the heading row of the
// first table with members (of the first table with a row, while none has members). The answer
// is one JSON text: handing over thousands of separate strings costs more than parsing it.
constexpr auto kMemberRowsScript = R"(
(function () {
    var tables = document.getElementsByTagName("table"), rows = [], headings = null;
    var headingsOfMembers = false;
    function texts(row) {
        var out = [];
        for (var c = 0; c < row.cells.length; c++) out.push(row.cells[c].innerText);
        return out;
    }
    for (var t = 0; t < tables.length; t++) {
        var r = tables[t].rows;
        if (r.length > 0 && (headings === null || (!headingsOfMembers && r.length > 1))) {
            headings = texts(r[0]);
            headingsOfMembers = r.length > 1;
        }
        for (var i = 1; i < r.length; i++) rows.push(texts(r[i]));
    }
    return JSON.stringify({ headings: headings || [], rows: rows });
})())";

// Member rows whose position-4 cell holds a number.
constexpr auto kCountRowsScript = R"(
(function () {
    var tables = document.getElementsByTagName("table"), count = 0;
    for (var t = 0; t < tables.length; t++) {
        var r = tables[t].rows;
        for (var i = 1; i < r.length; i++) {
            var c = r[i].cells[4];
            if (c && /^\s*\d+\s*$/.test(c.textContent)) count++;
        }
    }
    return count;
})())";

// A page that loads more members on its window's scroll event hears no event when it is too
// short to scroll (its rows do not fill the window yet) or while nothing of it is on screen (its
// scroll events wait for a frame that is never drawn). Only then is the event sent by hand: a page
// already at its end hears nothing more, as when a person scrolls there.
QString scrollScript(bool onScreen) {
    return QStringLiteral(R"(
(function (onScreen) {
    if (!document.body) return;
    window.scrollTo(0, document.body.scrollHeight);
    if (!onScreen || document.hidden ||
        document.documentElement.scrollHeight <= window.innerHeight) {
        window.dispatchEvent(new Event("scroll"));
    }
})(%1))")
        .arg(onScreen ? "true" : "false");
}

std::optional<std::string> optionalText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

}  // namespace

WebEngineBrowser::WebEngineBrowser(const QString& storageName) {
    profile_ = storageName.isEmpty() ? new QWebEngineProfile(this)
                                     : new QWebEngineProfile(storageName, this);
    if (!storageName.isEmpty()) {
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    view_ = new QWebEngineView;
    page_ = new SilentPage(profile_, view_, navigationPending_);
    view_->setPage(page_);
    connect(page_, &QWebEnginePage::loadStarted, this, [this] { navigationPending_ = false; });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) { documentComplete(); });
    // Picking a group changes only the address's fragment: no page loads, but the address is
    // new all the same.
    connect(page_, &QWebEnginePage::urlChanged, this, [this] { documentComplete(); });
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

void WebEngineBrowser::navigate(const std::string& url) {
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
    page_->runJavaScript(kTitlesScript, [done](const QVariant& result) {
        const QVariantList texts = result.toList();
        GroupTitles titles;
        if (texts.size() == 2) {
            titles.groupTit = optionalText(texts[0]);
            titles.groupMemberTit = optionalText(texts[1]);
        }
        done(titles);
    });
}

void WebEngineBrowser::readBodyText(std::function<void(const std::optional<std::string>&)> done) {
    page_->runJavaScript(kBodyScript,
                         [done](const QVariant& result) { done(optionalText(result)); });
}

void WebEngineBrowser::readMemberRows(std::function<void(const std::optional<MemberTable>&)> done) {
    page_->runJavaScript(kMemberRowsScript, [done](const QVariant& result) {
        const QJsonDocument answer = QJsonDocument::fromJson(result.toString().toUtf8());
        if (!answer.isObject()) {
            done(std::nullopt);
            return;
        }
        const auto texts = [](const QJsonValue& list) {
            const QJsonArray cells = list.toArray();
            std::vector<std::string> out;
            out.reserve(static_cast<std::size_t>(cells.size()));
            for (const auto& cell : cells) {
                out.push_back(cell.toString().toStdString());
            }
            return out;
        };
        MemberTable table;
        table.headings = texts(answer["headings"]);
        const QJsonArray rows = answer["rows"].toArray();
        table.rows.reserve(static_cast<std::size_t>(rows.size()));
        for (const auto& row : rows) {
            table.rows.push_back(MemberCells::fromCells(texts(row)));
        }
        done(table);
    });
}

void WebEngineBrowser::countMemberRows(std::function<void(const std::optional<int>&)> done) {
    page_->runJavaScript(kCountRowsScript, [done](const QVariant& result) {
        bool ok = false;
        const int count = result.toInt(&ok);
        done(ok ? std::optional<int>(count) : std::nullopt);
    });
}

void WebEngineBrowser::scrollToBottom() {
    // A hidden or minimised view hides its page from Chromium, which then runs the page's timers
    // once a second. While the program scrolls, the page counts as shown again; the view showing
    // or hiding sets it anew.
    if (!page_->isVisible()) {
        page_->setVisible(true);
    }
    page_->runJavaScript(scrollScript(view_->isVisible() && !view_->window()->isMinimized()));
}
