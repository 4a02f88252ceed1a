#include "platform/qt/WebEngineBrowser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Every cell of rows 1 onward of every table, in document order, the heading row of the first
// table with members (of the first table with a row, while none has members), and the text of the
// member-count element at the same moment. The answer is one JSON text: handing over thousands
// of separate strings costs more than parsing it.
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
    var count = document.getElementById("groupMemberTit");
    return JSON.stringify({ headings: headings || [], rows: rows,
                            memberCount: count ? count.innerText : null });
})())";

// Member rows whose cell in the number column holds a number, and the member-count element's
// text. The number column is the heading row's "QQ号" (the same rule as the program's
// MemberColumns), else position 4.
constexpr auto kLoadStateScript = R"(
(function () {
    var tables = document.getElementsByTagName("table"), count = 0, column = -1;
    function numberColumn(heading) {
        var cells = heading.cells, i;
        for (i = 0; i < cells.length; i++)
            if (cells[i].textContent.replace(/^[\s\u00a0]+|[\s\u00a0]+$/g, "") === "QQ号") return i;
        for (i = 0; i < cells.length; i++)
            if (cells[i].textContent.indexOf("QQ号") >= 0) return i;
        return 4;
    }
    for (var t = 0; t < tables.length; t++) {
        var r = tables[t].rows;
        if (r.length > 1 && column < 0) column = numberColumn(r[0]);
        for (var i = 1; i < r.length; i++) {
            var c = r[i].cells[column < 0 ? 4 : column];
            if (c && /^\s*\d+\s*$/.test(c.textContent)) count++;
        }
    }
    var shown = document.getElementById("groupMemberTit");
    return [count, shown ? shown.innerText : null];
})())";

// A page that loads more members on its window's scroll event hears no event when it is too
// short to scroll (its rows do not fill the window yet) or while nothing of it is on screen (its
// scroll events wait for a frame that is never drawn). Only then is the event sent by hand: a page
// already at its end hears nothing more, as when a person scrolls there.
QString scrollScript(bool onScreen) {
    return QStringLiteral(R"(
(function (onScreen) {
    if (!document.body) return;
    var before = window.scrollY;
    window.scrollTo(0, document.body.scrollHeight);
    if (!onScreen || document.hidden || window.scrollY !== before ||
        document.documentElement.scrollHeight <= window.innerHeight) {
        window.dispatchEvent(new Event("scroll"));
    }
})(%1))")
        .arg(onScreen ? "true" : "false");
}

// The entries of the group chooser, each with the heading of its list. A chooser that holds no
// entry yet is opened through its "[切换QQ群]" link, which fills it on some pages.
constexpr auto kChooserScript = R"(
(function () {
    var items = document.querySelectorAll(".my-group-list li[data-id]"), out = [], seen = {};
    if (!items.length) {
        var open = document.getElementById("changeGroup");
        if (open) open.click();
        return "[]";
    }
    for (var i = 0; i < items.length; i++) {
        var id = items[i].getAttribute("data-id"), list = items[i].closest("ul");
        if (!id || seen[id]) continue;
        seen[id] = true;
        var heading = list ? list.previousElementSibling : null;
        out.push({ number: id,
                   name: items[i].getAttribute("title") || items[i].innerText,
                   section: heading ? heading.innerText : "" });
    }
    return JSON.stringify(out);
})())";

// A text as a JavaScript string literal: JSON's quoting, taken from a one-element array.
QString scriptString(const std::string& text) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A click on a group's chooser entry, after opening the chooser as a person would.
QString openGroupScript(const std::string& number) {
    return QStringLiteral(R"(
(function (number) {
    var items = document.querySelectorAll(".my-group-list li[data-id]");
    for (var i = 0; i < items.length; i++) {
        if (items[i].getAttribute("data-id") !== number) continue;
        var open = document.getElementById("changeGroup");
        if (open && items[i].offsetParent === null) open.click();
        items[i].click();
        return true;
    }
    return false;
})(%1))")
        .arg(scriptString(number));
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
    // A page whose renderer has gone answers no read until it is loaded again.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (onPageGone) {
            onPageGone();
        }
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
        if (answer["memberCount"].isString()) {
            table.memberCountText = answer["memberCount"].toString().toStdString();
        }
        const QJsonArray rows = answer["rows"].toArray();
        table.rows.reserve(static_cast<std::size_t>(rows.size()));
        for (const auto& row : rows) {
            table.rows.push_back(MemberCells::fromCells(texts(row)));
        }
        done(table);
    });
}

void WebEngineBrowser::readLoadState(std::function<void(const std::optional<LoadState>&)> done) {
    page_->runJavaScript(kLoadStateScript, [done](const QVariant& result) {
        const QVariantList answer = result.toList();
        bool ok = false;
        const int rows = answer.size() == 2 ? answer[0].toInt(&ok) : 0;
        if (!ok) {
            done(std::nullopt);
            return;
        }
        done(LoadState{rows, optionalText(answer[1])});
    });
}

void WebEngineBrowser::readGroupChooser(
    std::function<void(const std::optional<std::vector<ChooserGroup>>&)> done) {
    page_->runJavaScript(kChooserScript, [done](const QVariant& result) {
        const QJsonDocument answer = QJsonDocument::fromJson(result.toString().toUtf8());
        if (!answer.isArray()) {
            done(std::nullopt);
            return;
        }
        std::vector<ChooserGroup> groups;
        for (const auto& entry : answer.array()) {
            const QJsonObject group = entry.toObject();
            groups.push_back({group["number"].toString().toStdString(),
                              group["name"].toString().toStdString(),
                              group["section"].toString().trimmed().toStdString()});
        }
        done(groups);
    });
}

void WebEngineBrowser::openChooserGroup(const std::string& number,
                                        std::function<void(const std::optional<bool>&)> done) {
    page_->runJavaScript(openGroupScript(number), [done](const QVariant& result) {
        done(result.typeId() == QMetaType::Bool ? std::optional<bool>(result.toBool())
                                                : std::nullopt);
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
