#include "platform/qt/WebEngineBrowser.h"

#include <QVariant>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// A page that never opens a dialog of its own: the browser stays silent, as the program only
// reads what the page shows.
class SilentPage : public QWebEnginePage {
public:
    explicit SilentPage(QWebEngineProfile* profile, QObject* parent, const bool& leaving)
        : QWebEnginePage(profile, parent), leaving_(leaving) {
        connect(this, &QWebEnginePage::certificateError,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    }

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // A question the page asks is answered no, so nothing is changed on the user's behalf;
    // only the page's "leave this page?" question, which comes while the program sends the
    // browser elsewhere, is answered yes.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return leaving_; }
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

constexpr auto kTablesScript = R"(
(function () {
    var tables = document.getElementsByTagName("table");
    var result = [];
    for (var t = 0; t < tables.length; t++) {
        var rows = tables[t].rows, rowTexts = [];
        for (var r = 0; r < rows.length; r++) {
            var cells = rows[r].cells, cellTexts = [];
            for (var c = 0; c < cells.length; c++) cellTexts.push(cells[c].innerText);
            rowTexts.push(cellTexts);
        }
        result.push(rowTexts);
    }
    return result;
})())";

constexpr auto kScrollScript =
    R"(if (document.body) window.scrollTo(0, document.body.scrollHeight);)";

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
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (onDocumentComplete) {
            onDocumentComplete(page_->url().toString().toStdString());
        }
    });
}

WebEngineBrowser::~WebEngineBrowser() {
    // The page must go before its profile.
    delete view_;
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

void WebEngineBrowser::readTables(std::function<void(const std::optional<PageTables>&)> done) {
    page_->runJavaScript(kTablesScript, [done](const QVariant& result) {
        if (!result.isValid() || result.isNull()) {
            done(std::nullopt);
            return;
        }
        PageTables tables;
        for (const QVariant& table : result.toList()) {
            auto& rows = tables.emplace_back();
            for (const QVariant& row : table.toList()) {
                auto& cells = rows.emplace_back();
                for (const QVariant& cell : row.toList()) {
                    cells.push_back(cell.toString().toStdString());
                }
            }
        }
        done(tables);
    });
}

void WebEngineBrowser::scrollToBottom() {
    page_->runJavaScript(kScrollScript);
}
