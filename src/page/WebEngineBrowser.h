#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineView>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "page/Browser.h"

class QWebEngineLoadingInfo;
class QWebEngineProfile;

class SilentPage;

// Questions a page asks are answered no, so nothing is changed on the user's behalf; only the
// engine's own "leave this page?" question, while the program itself sends the browser
// elsewhere, is answered yes.
bool answersPageQuestionYes(bool programNavigating, const QString& question);

// The browser as a Qt WebEngine view. Every page read is one script evaluation that returns
// plain data, so a read sees one state of the page.
class WebEngineBrowser : public QObject, public Browser {
    Q_OBJECT

public:
    // With a storage name the login (cookies, storage) is kept on disk in the user's data
    // folder, as a desktop browser keeps it; without one nothing outlives the program.
    explicit WebEngineBrowser(const QString& storageName);
    ~WebEngineBrowser() override;

    QWebEngineView* view() const { return view_; }

    void navigate(const std::string& url) override;
    void refresh() override;
    std::string locationUrl() const override;
    void readGroupTitles(std::function<void(const GroupTitles&)> done) override;
    void readBodyText(std::function<void(const std::optional<std::string>&)> done) override;
    void readMemberRows(std::function<void(const std::optional<MemberTable>&)> done) override;
    void readLoadState(std::function<void(const std::optional<LoadState>&)> done) override;
    void readGroupChooser(
        std::function<void(const std::optional<std::vector<ChooserGroup>>&)> done) override;
    void openChooserGroup(const std::string& number,
                          std::function<void(const std::optional<ChooserClick>&)> done) override;
    void scrollToBottom() override;
    void setResting(bool resting) override;
    bool holdsLoginFor(const std::string& url) const override;

private:
    void documentComplete();
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void loadFinished();
    void tellUnreachable();
    void readSavedCookieNames(const QString& file);
    // Whatever asks something of a resting page needs it awake; the program wakes it before,
    // and this keeps a read that comes first from waiting for good.
    void wake();

    QWebEngineProfile* profile_ = nullptr;
    SilentPage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    // A navigation asked for and not yet begun; a reload now would cancel it.
    bool navigationPending_ = false;
    // The top-level load under way has finished, and failed for want of a connection.
    bool loadDone_ = false;
    bool loadUnreachable_ = false;
    // The name and domain of each cookie the profile held during this run, never its value.
    std::set<std::pair<std::string, std::string>> cookies_;
};
