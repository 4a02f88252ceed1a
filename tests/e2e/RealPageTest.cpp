// The real-like member page on its own: a plain Qt WebEngine page, offscreen, against the page's
// server, checking the behaviours the program's runs depend on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/OffscreenBrowser.h"
#include "e2e/RealPageData.h"
#include "e2e/RealPageServer.h"
#include "e2e/ServeEvents.h"
#include "page/WebEngineBrowser.h"

namespace {

// Records the page's message boxes instead of showing them.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList alerts;

protected:
    void javaScriptAlert(const QUrl&, const QString& message) override { alerts << message; }
};

const std::vector<RealGroup> kAccount = fixtureAccount();
const RealGroup& kNine = kAccount[0];
const RealGroup& kTagsAndLevels = kAccount[1];
const RealGroup& kPlain = kAccount[2];

// Counts, from inside the page, the requests it sends and the scroll and hashchange events it
// receives, so a test can tell that an event came and brought no request.
constexpr auto kWatchScript = R"(
    window.sent = 0; window.scrolls = 0; window.hashChanges = 0;
    (function () {
        var send = XMLHttpRequest.prototype.send;
        XMLHttpRequest.prototype.send = function () { window.sent++; return send.apply(this, arguments); };
    })();
    window.addEventListener("scroll", function () { window.scrolls++; });
    window.addEventListener("hashchange", function () { window.hashChanges++; });
    true)";

constexpr auto kRowsScript = "document.querySelectorAll('#groupMember tr.mb').length";

// The texts of a member row as the page shows them: a space is a no-break space.
std::vector<QString> expectedCells(const RealGroup& group, std::size_t index) {
    const RealMember& m = group.members[index];
    const auto shown = [](const std::string& text) {
        return QString::fromStdString(text).replace(' ', QChar(0x00A0));
    };
    std::vector<QString> cells = {"", QString::number(index + 1), shown(m.nick), shown(m.card)};
    if (group.tags) {
        cells.push_back(shown(m.tag));
    }
    cells.insert(cells.end(),
                 {QString::fromStdString(m.number), QString::fromStdString(genderShown(m)),
                  QString::number(m.qage) + "年", QString::fromStdString(joinShown(m))});
    if (group.levels) {
        cells.push_back(QString::fromStdString(levelShown(m)));
    }
    cells.insert(cells.end(), {QString::fromStdString(lastSpeakShown(m)), ""});
    return cells;
}

// A member as the service's answer states it, which the answer observer passes on: the names as
// the member chose them, the page's escapes undone.
MemberFacts statedFacts(const RealMember& m) {
    MemberFacts facts;
    facts.number = m.number;
    facts.role = m.role == 0   ? MemberRole::Owner
                 : m.role == 1 ? MemberRole::Admin
                               : MemberRole::Member;
    facts.nick = m.nick;
    facts.card = m.card;
    facts.gender = m.gender == 0   ? MemberGender::Male
                   : m.gender == 1 ? MemberGender::Female
                                   : MemberGender::Unknown;
    facts.qage = m.qage;
    facts.joinTime = m.joinTime;
    facts.lastSpeakTime = m.lastSpeakTime;
    facts.level = m.level;
    facts.points = m.points;
    facts.flag = m.flag;
    return facts;
}

QVariant evaluate(QWebEnginePage* page, const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    EXPECT_TRUE(serveUntil([&] { return result->has_value(); }, 20'000)) << script.toStdString();
    return result->value_or(QVariant());
}

// Asks the page again and again until the script answers true.
bool waitFor(QWebEnginePage* page, const QString& script, int limitMs = 20'000) {
    auto answer = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(false);
    return serveUntil(
        [&] {
            if (!*asking && !*answer) {
                *asking = true;
                page->runJavaScript(script, [answer, asking](const QVariant& value) {
                    *answer = value.toBool();
                    *asking = false;
                });
            }
            return *answer;
        },
        limitMs);
}

class RealPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        view.setPage(page);
        view.resize(1000, 700);
        view.show();
    }

    QVariant evaluate(const QString& script) { return ::evaluate(page, script); }
    bool waitFor(const QString& script, int limitMs = 20'000) {
        return ::waitFor(page, script, limitMs);
    }

    int rows() { return evaluate(kRowsScript).toInt(); }

    QString text(const QString& selector) {
        return evaluate("document.querySelector('" + selector + "').innerText").toString();
    }

    QString pageOf(const RealGroup& group) {
        return server.memberPageUrl() + "#gid=" + QString::fromStdString(group.gid);
    }

    // Logs in as the tests do, past the login frame, and waits for the first group's rows.
    void signIn() {
        page->load(QUrl(server.loginUrl()));
        ASSERT_TRUE(serveUntil([&] { return page->url().toString() == pageOf(kNine); }));
        ASSERT_TRUE(waitFor(QString(kRowsScript) + " == 9"));
    }

    // Loads the member page at this address afresh: where only the fragment changes, the
    // document stays until a reload replaces it.
    void reloadAt(const QString& url) {
        page->load(QUrl(url));
        ASSERT_TRUE(serveUntil([&] { return page->url().toString() == url; }));
        evaluate("window.left = true");
        page->triggerAction(QWebEnginePage::Reload);
        ASSERT_TRUE(waitFor("!window.left && document.readyState == 'complete'"));
    }

    // Opens a group by its address and a reload, as the page follows no fragment by itself.
    void openGroup(const RealGroup& group, int rowsExpected = 21) {
        ASSERT_NO_FATAL_FAILURE(reloadAt(pageOf(group)));
        ASSERT_TRUE(waitFor(QString(kRowsScript) + " == " + QString::number(rowsExpected)));
        ASSERT_TRUE(evaluate(kWatchScript).toBool());
    }

    // Scrolls the window to this height and waits for the page's scroll event.
    void scrollTo(const QString& y) {
        const int seen = evaluate("window.scrolls").toInt();
        evaluate("window.scrollTo(0, " + y + ")");
        ASSERT_TRUE(waitFor("window.scrolls > " + QString::number(seen)));
    }

    // Scrolls so the page's end is this far below the view.
    void scrollToEndLess(int distance) {
        scrollTo(QString("document.documentElement.scrollHeight - innerHeight - %1").arg(distance));
    }

    RealPageServer server{fixtureAccount()};
    QWebEngineProfile profile;  // off the record: nothing outlives the test
    QWebEngineView view;
    RecordingPage* page = new RecordingPage(&profile, &view);
};

}  // namespace

TEST_F(RealPage, SignedOutItShowsALoginFrameFromAnotherOriginAndTheLoginCookieStays) {
    page->load(QUrl(server.memberPageUrl()));
    // A frame of another origin keeps its document to itself.
    ASSERT_TRUE(waitFor(R"((function () {
        var frame = document.getElementById("loginFrame");
        return !!frame && new URL(frame.src).hostname === "localhost" && frame.contentDocument === null;
    })())"));
    EXPECT_EQ(evaluate("location.hostname").toString(), "127.0.0.1");
    EXPECT_EQ(page->url().toString(), server.memberPageUrl());
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('groupMain')).display").toString(),
              "none");
    EXPECT_EQ(server.memberRequests(), 0);

    // A click on the frame's button, as a person makes it, logs the whole window in.
    const QVariantList box =
        evaluate(
            "(function () { var r = document.getElementById('loginFrame')"
            ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
            .toList();
    ASSERT_EQ(box.size(), 4);
    const QRect frame(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    ASSERT_TRUE(frame.isValid());
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, frame.center());
    ASSERT_TRUE(serveUntil([&] { return page->url().toString() == pageOf(kNine); }));

    // The cookie keeps the login for the next visit.
    page->load(QUrl(server.memberPageUrl()));
    EXPECT_TRUE(waitFor(QString(kRowsScript) + " == 9"));
    EXPECT_FALSE(evaluate("!!document.getElementById('loginFrame')").toBool());
}

TEST_F(RealPage, TheFirstGroupOpensByItselfAndTheChooserListsTheGroupsInOrder) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_EQ(text("#groupTit"), "周末读书会(318420917)");
    EXPECT_EQ(text("#groupMemberNum"), "9");
    EXPECT_TRUE(text("#groupMemberTit").startsWith("群成员人数: 9/200"));
    EXPECT_EQ(evaluate("getComputedStyle(document.getElementById('groupChooser')).display"),
              "block");

    const QStringList headings =
        evaluate("Array.from(document.querySelectorAll('#groupSections h4'), h => h.innerText)")
            .toStringList();
    EXPECT_EQ(headings, QStringList({"我创建的群", "我管理的群", "我加入的群"}));
    const QVariantList items =
        evaluate(
            "Array.from(document.querySelectorAll('.my-group-list li[data-id]'),"
            " li => [li.getAttribute('data-id'), li.title])")
            .toList();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(kAccount.size()));
    for (std::size_t i = 0; i < kAccount.size(); ++i) {
        const QStringList item = items[static_cast<qsizetype>(i)].toStringList();
        EXPECT_EQ(item, QStringList({QString::fromStdString(kAccount[i].gid),
                                     QString::fromStdString(kAccount[i].name)}));
    }
}

// A group found through the chooser's search box opens as a click in its list does; an address
// naming no group of the user's opens the first, as a plain address does.
TEST_F(RealPage, TheSearchBoxOpensAGroupAndAnUnknownGroupInTheAddressOpensTheFirst) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const QStringList picked =
        evaluate(
            "var box = document.getElementById('groupSearch'); box.value = '摄影';"
            "box.dispatchEvent(new Event('input'));"
            "var found = document.querySelectorAll('#searchResult li[data-id]');"
            "found[0].click();"
            "[String(found.length), document.getElementById('groupTit').innerText,"
            " location.hash]")
            .toStringList();
    EXPECT_EQ(picked, QStringList({"1", "摄影爱好者(880011223)", "#gid=880011223"}));
    EXPECT_TRUE(waitFor("document.getElementById('groupMemberNum').innerText == '30'"));

    ASSERT_NO_FATAL_FAILURE(reloadAt(server.memberPageUrl() + "#gid=123"));
    EXPECT_TRUE(serveUntil([&] { return page->url().toString() == pageOf(kNine); }));
    EXPECT_TRUE(
        waitFor("getComputedStyle(document.getElementById('groupChooser')).display =="
                " 'block' && " +
                QString(kRowsScript) + " == 9"));
}

// The heading row and every cell of the first load, in groups with and without tags and levels.
TEST_F(RealPage, AGroupNamedInTheAddressOpensWithTheRealCells) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    for (const RealGroup* group : {&kTagsAndLevels, &kPlain, &kNine}) {
        SCOPED_TRACE(group->name);
        ASSERT_NO_FATAL_FAILURE(openGroup(*group, std::min<int>(21, group->members.size())));
        // The chooser is a dialog the page removes once a group is picked.
        EXPECT_FALSE(evaluate("!!document.querySelector('li[data-id]')").toBool());
        QStringList headings = {"", "", "成员", "群名片"};
        if (group->tags) {
            headings << "标签";
        }
        headings << "QQ号"
                 << "性别"
                 << "Q龄"
                 << "入群时间";
        if (group->levels) {
            headings << "等级(积分)";
        }
        headings << "最后发言"
                 << "";
        // The heading row is the first row of the table's first body.
        EXPECT_EQ(evaluate("Array.from(document.querySelector('#groupMember').rows[0].cells,"
                           " c => c.innerText)")
                      .toStringList(),
                  headings);
        EXPECT_EQ(evaluate("document.querySelector('#groupMember').rows[0].id"), "groupTh");

        const QVariantList rows =
            evaluate(
                "Array.from(document.querySelectorAll('#groupMember tbody.list tr.mb'),"
                " r => [r.className].concat(Array.from(r.cells, c => c.innerText)))")
                .toList();
        ASSERT_EQ(rows.size(), std::min<qsizetype>(21, group->members.size()));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const QStringList row = rows[i].toStringList();
            const auto index = static_cast<std::size_t>(i);
            EXPECT_EQ(row.value(0), "mb mb" + QString::fromStdString(group->members[index].number));
            const std::vector<QString> cells = expectedCells(*group, index);
            EXPECT_EQ(row.mid(1), QStringList(cells.begin(), cells.end()));
        }
    }
}

TEST_F(RealPage, AScrollWithinOneHundredFiftyPixelsOfTheEndLoadsTheNext21) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openGroup(kTagsAndLevels));
    ASSERT_NO_FATAL_FAILURE(scrollToEndLess(160));
    EXPECT_EQ(evaluate("window.sent").toInt(), 0);
    ASSERT_NO_FATAL_FAILURE(scrollToEndLess(140));
    EXPECT_EQ(evaluate("window.sent").toInt(), 1);
    ASSERT_TRUE(waitFor(QString(kRowsScript) + " == 42"));
    EXPECT_EQ(evaluate("document.querySelectorAll('#groupMember tbody.list').length").toInt(), 2);
    EXPECT_EQ(text("#groupMember tbody.list:last-child tr:last-child td:nth-child(2)"), "42");
}

TEST_F(RealPage, APageTallerThan1100PixelsAtStartLoads41PerScroll) {
    view.resize(1000, 1300);
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openGroup(kTagsAndLevels));
    // The first rows fill less than the view, so there is nothing to scroll: only a scroll event
    // sent by a script brings more.
    evaluate(
        "window.scrollTo(0, document.body.scrollHeight);"
        "window.dispatchEvent(new Event('scroll'))");
    ASSERT_TRUE(waitFor(QString(kRowsScript) + " == 62"));
}

TEST_F(RealPage, AfterASwitchTheTitleChangesAtOnceAndTheCountWithTheFirstAnswer) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(evaluate(kWatchScript).toBool());
    constexpr int kDelayMs = 3000;
    server.setRequestDelayMs(kDelayMs);
    QElapsedTimer sinceClick;
    sinceClick.start();
    const QStringList atOnce =
        evaluate(
            "document.getElementById('changeGroup').click();"
            "document.querySelector('.my-group-list li[data-id=\"562310448\"]').click();"
            "[document.getElementById('groupTit').innerText,"
            " document.getElementById('groupMemberNum').innerText, location.hash]")
            .toStringList();
    EXPECT_EQ(atOnce, QStringList({"高三(2)班/家长:群(562310448)", "9", "#gid=562310448"}));
    // A delayed member answer holds up no other request.
    evaluate(
        "window.fetched = null; fetch('realpage.css').then(r => window.fetched = r.ok,"
        " e => window.fetched = String(e))");
    ASSERT_TRUE(waitFor("window.fetched !== null"));
    EXPECT_EQ(evaluate("window.fetched"), true);
    EXPECT_EQ(text("#groupMemberNum"), "9");
    ASSERT_TRUE(waitFor("document.getElementById('groupMemberNum').innerText == '205'"));
    EXPECT_GE(sinceClick.elapsed(), kDelayMs);
    EXPECT_EQ(rows(), 21);

    // The page follows no fragment set from outside.
    server.setRequestDelayMs(0);
    const int hashChanges = evaluate("window.hashChanges").toInt();
    evaluate("location.hash = 'gid=701234567'");
    ASSERT_TRUE(waitFor("window.hashChanges > " + QString::number(hashChanges)));
    EXPECT_EQ(text("#groupTit"), "高三(2)班/家长:群(562310448)");
    EXPECT_EQ(evaluate("window.sent").toInt(), 1);
}

TEST_F(RealPage, AnExpiredLoginShowsAMessageAndLoadsNothingMore) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openGroup(kTagsAndLevels));
    server.expireLoginAfter(server.memberRequests());
    ASSERT_NO_FATAL_FAILURE(scrollToEndLess(0));
    ASSERT_TRUE(serveUntil([&] { return !page->alerts.empty(); }));
    ASSERT_NO_FATAL_FAILURE(scrollTo("0"));
    ASSERT_NO_FATAL_FAILURE(scrollToEndLess(0));
    EXPECT_EQ(evaluate("window.sent").toInt(), 1);
    EXPECT_EQ(rows(), 21);
    EXPECT_EQ(page->alerts.size(), 1);
}

// Only a group's owner and admins may read its members: the service refuses the others, the page
// says so in its own box, and the count of the group shown before stays.
TEST_F(RealPage, AGroupTheAccountMayNotReadShowsThePagesErrorAndKeepsTheEarlierCount) {
    std::vector<RealGroup> account = fixtureAccount();
    account[1].adminsOnly = true;
    server.setGroups(account);
    ASSERT_NO_FATAL_FAILURE(signIn());
    const int sent = server.memberRequests();
    evaluate(
        "document.getElementById('changeGroup').click();"
        "document.querySelector('li[data-id=\"" +
        QString::fromStdString(account[1].gid) + "\"]').click()");
    ASSERT_TRUE(waitFor("!!document.getElementById('errorBox')"));
    EXPECT_TRUE(text("#errorBox").contains("拉取成员列表出错，请稍后重试!"));
    EXPECT_EQ(text("#groupMemberNum"), "9");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(server.memberRequests(), sent + 1);
}

// Where a plain scroll brings the page no scroll event, the program's own scroll still brings
// the next load: in a minimised or hidden window, and in a window taller than the rows loaded.
TEST(ProgramScroll, BringsTheNextLoadWhereAPlainScrollBringsNoEvent) {
    const struct {
        const char* name;
        int height;
        std::function<void(QWidget*)> hideView;
        int rowsAfter;
    } cases[] = {
        {"minimised", 700, [](QWidget* view) { view->showMinimized(); }, 42},
        {"hidden", 700, [](QWidget* view) { view->hide(); }, 42},
        {"taller than its rows", 1300, nullptr, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealPageServer server({kTagsAndLevels});
        WebEngineBrowser browser{QString()};
        QWebEnginePage* page = browser.view()->page();
        browser.view()->resize(1000, c.height);
        browser.view()->show();
        browser.navigate(server.loginUrl().toStdString());
        ASSERT_TRUE(waitFor(page, QString(kRowsScript) + " == 21"));
        if (c.hideView) {
            c.hideView(browser.view());
            ASSERT_TRUE(serveUntil([&] { return !page->isVisible(); }));
            ASSERT_EQ(evaluate(page, "document.visibilityState"), "hidden");
        }
        browser.scrollToBottom();
        EXPECT_TRUE(waitFor(page, QString(kRowsScript) + " == " + QString::number(c.rowsAfter)));
        // Shown to Chromium, the page's timers run at their own pace again.
        EXPECT_EQ(evaluate(page, "document.visibilityState"), "visible");
    }
}

// The page's answer observer hears a request to the member service and its answer however the
// page asks and reads: XMLHttpRequest or fetch(), a form body as a string, URLSearchParams or
// FormData, a fetch given an address or a Request, the answer read as JSON or as text. The page
// gets its answer as it would without the observer. An answer that cannot be read (no JSON, or a
// request that never reached the service) is told as such, not dropped.
TEST(AnswerObserver, HearsEveryRequestAndItsAnswerHoweverThePageAsksAndReads) {
    const struct Case {
        const char* way;    // "xhr" or "fetch"
        const char* body;   // "string", "params" or "form"
        const char* input;  // for fetch: "address" or "request"
        const char* read;   // "json" or "text"
        const char* where;  // "service", "no json" (not a JSON answer) or "nowhere" (no server)
    } cases[] = {
        {"xhr", "string", "", "text", "service"},
        {"xhr", "string", "", "json", "service"},
        {"xhr", "params", "", "text", "service"},
        {"xhr", "form", "", "json", "service"},
        {"fetch", "string", "address", "json", "service"},
        {"fetch", "string", "address", "text", "service"},
        {"fetch", "string", "request", "json", "service"},
        {"fetch", "string", "request", "text", "service"},
        {"fetch", "params", "address", "json", "service"},
        {"fetch", "params", "request", "json", "service"},
        {"fetch", "form", "address", "json", "service"},
        {"fetch", "form", "address", "text", "service"},
        {"fetch", "form", "request", "json", "service"},
        {"fetch", "form", "request", "text", "service"},
        {"fetch", "string", "address", "text", "no json"},
        {"fetch", "string", "address", "json", "nowhere"},
        {"xhr", "string", "", "text", "nowhere"},
    };
    RealPageServer server({kTagsAndLevels});
    WebEngineBrowser browser{QString()};
    QWebEnginePage* page = browser.view()->page();
    std::vector<ServiceAnswer> heard;
    browser.onServiceAnswer = [&heard](const ServiceAnswer& answer) { heard.push_back(answer); };
    browser.navigate(server.loginUrl().toStdString());
    ASSERT_TRUE(waitFor(page, QString(kRowsScript) + " == 21"));
    ASSERT_TRUE(serveUntil([&] { return heard.size() >= 4; }));  // the page's own two requests
    // The page's own first answer: the owner, an admin, names with the page's escapes, a join
    // before 2012 and members who never spoke among its members.
    const auto first = std::find_if(heard.begin(), heard.end(), [](const ServiceAnswer& a) {
        return a.answered && a.list == ServiceAnswer::List::Members;
    });
    ASSERT_NE(first, heard.end());
    ASSERT_TRUE(first->members);
    ASSERT_EQ(first->members->size(), 21u);
    for (std::size_t i = 0; i < first->members->size(); ++i) {
        EXPECT_EQ((*first->members)[i], statedFacts(kTagsAndLevels.members[i])) << i;
    }

    const QString gid = QString::fromStdString(kTagsAndLevels.gid);
    for (const Case& c : cases) {
        const std::string where = c.where;
        SCOPED_TRACE(std::string(c.way) + " " + c.body + " " + c.input + " " + c.read + " " +
                     where);
        heard.clear();
        // A GET is no request the service answers: the server's answer is a page of text.
        const QString address = where == "nowhere"
                                    ? "http://127.0.0.1:9/cgi-bin/qun_mgr/search_group_members"
                                    : "/cgi-bin/qun_mgr/search_group_members";
        const QString script = QString(R"((function () {
            var way = "%1", kind = "%2", input = "%3", read = "%4", method = "%5";
            var address = "%6", fields = {gc: "%7", st: 21, end: 41, sort: 0, bkn: 5381};
            function body() {
                if (kind === "string") return new URLSearchParams(fields).toString();
                if (kind === "params") return new URLSearchParams(fields);
                var form = new FormData();
                for (var key in fields) form.append(key, fields[key]);
                return form;
            }
            window.got = undefined;
            function got(answer) { window.got = answer && answer.count !== undefined ? answer.count : null; }
            function failed() { window.got = "failed"; }
            if (way === "xhr") {
                var xhr = new XMLHttpRequest();
                xhr.open(method, address);
                if (kind === "string") xhr.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
                xhr.responseType = read === "json" ? "json" : "";
                xhr.onload = function () {
                    try { got(read === "json" ? xhr.response : JSON.parse(xhr.responseText)); } catch (e) { failed(); }
                };
                xhr.onerror = failed;
                xhr.send(method === "POST" ? body() : null);
                return true;
            }
            var init = {method: method};
            if (method === "POST") init.body = body();
            if (kind === "string") init.headers = {"Content-Type": "application/x-www-form-urlencoded"};
            var answered = input === "request" ? fetch(new Request(address, init)) : fetch(address, init);
            answered.then(function (r) { return read === "json" ? r.json() : r.text().then(JSON.parse); })
                .then(got, failed);
            return true;
        })())")
                                   .arg(c.way, c.body, c.input, c.read,
                                        where == "no json" ? "GET" : "POST", address, gid);
        ASSERT_EQ(evaluate(page, script), true);
        ASSERT_TRUE(waitFor(page, "window.got !== undefined"));
        ASSERT_TRUE(serveUntil([&] {
            return std::any_of(heard.begin(), heard.end(),
                               [](const ServiceAnswer& a) { return a.answered; });
        }));
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_FALSE(heard[0].answered);
        for (const ServiceAnswer& answer : heard) {
            EXPECT_EQ(answer.list, ServiceAnswer::List::Members);
            if (where != "no json") {
                EXPECT_EQ(answer.group, kTagsAndLevels.gid);
                EXPECT_EQ(answer.first, 21);
                EXPECT_EQ(answer.last, 41);
            }
        }
        const ServiceAnswer& answer = heard[1];
        EXPECT_TRUE(answer.answered);
        if (where == "service") {
            EXPECT_EQ(evaluate(page, "window.got"), 205) << "the page's own answer was spoilt";
            EXPECT_EQ(answer.errorCode, 0);
            EXPECT_EQ(answer.count, 205);
            EXPECT_EQ(answer.returned, 21);
            ASSERT_TRUE(answer.members);
            ASSERT_EQ(answer.members->size(), 21u);
            EXPECT_EQ(answer.members->front(), statedFacts(kTagsAndLevels.members[21]));
            EXPECT_EQ(answer.members->back(), statedFacts(kTagsAndLevels.members[41]));
        } else {
            EXPECT_EQ(evaluate(page, "window.got"), "failed");
            EXPECT_EQ(answer.errorCode, std::nullopt) << "an unreadable answer was taken as read";
            // The server's page of text is an answer; a request that reached no server has none.
            EXPECT_EQ(answer.httpStatus, where == "no json" ? std::optional(404) : std::nullopt);
            EXPECT_EQ(answer.count, std::nullopt);
            EXPECT_EQ(answer.returned, 0);
            EXPECT_EQ(answer.members, std::nullopt);
        }
    }
}

// What the observer tells of each shape of answer a real service may send, however the page reads
// it (XMLHttpRequest's text, fetch()'s json(), or a fetch the page never reads): numbers sent as
// texts, a byte-order mark, a code under its other name or left out, no member list, and pages
// of an HTTP error or a login in place of the JSON, which are answers all the same.
TEST(AnswerObserver, TellsWhatEachShapeOfAnswerSaid) {
    const std::string twoMembers = R"("mems":[{"uin":"10001","role":"0"},{"uin":10002,"role":2}])";
    const struct Case {
        const char* what;
        std::string body;
        std::string status;  // "200 OK" where empty
        std::string type;    // JSON where empty
        std::optional<int> errorCode;
        std::optional<int> count;
        int returned;
        std::optional<int> httpStatus;
        std::string errorText;
    } cases[] = {
        {"numbers as texts", R"({"ec":"0","count":"2",)" + twoMembers + "}", "", "", 0, 2, 2, 200,
         ""},
        {"a byte-order mark and blanks",
         "\xEF\xBB\xBF \r\n{\"ec\":0,\"count\":2," + twoMembers + "}", "", "", 0, 2, 2, 200, ""},
        {"the code as errcode", R"({"ec":null,"errcode":7,"em":"no"})", "", "", 7, std::nullopt, 0,
         200, "no"},
        {"no code, the members there", R"({"count":2,)" + twoMembers + "}", "", "", 0, 2, 2, 200,
         ""},
        {"a count and no member list", R"({"ec":0,"count":150,"mems":null})", "", "", 0, 150, 0,
         200, ""},
        {"another code with its words", R"({"ec":11,"em":"denied"})", "", "", 11, std::nullopt, 0,
         200, "denied"},
        {"no code and no list", R"({"msg":"x"})", "", "", std::nullopt, std::nullopt, 0, 200, ""},
        {"JSON that is no object", "[1,2]", "", "", std::nullopt, std::nullopt, 0, 200, ""},
        {"403 with a page", "<html><body>Forbidden</body></html>", "403 Forbidden",
         "text/html; charset=utf-8", std::nullopt, std::nullopt, 0, 403, ""},
        {"403 with the service's code", R"({"ec":7})", "403 Forbidden", "", 7, std::nullopt, 0, 403,
         ""},
        {"500 with a page", "<html>error</html>", "500 Internal Server Error", "text/html",
         std::nullopt, std::nullopt, 0, 500, ""},
        {"502 with no body", "", "502 Bad Gateway", "text/plain", std::nullopt, std::nullopt, 0,
         502, ""},
        {"a login page", "<html><form id=\"login\"></form></html>", "", "text/html; charset=utf-8",
         std::nullopt, std::nullopt, 0, 200, ""},
    };
    RealGroup shaped = kTagsAndLevels;
    RealPageServer server({shaped});
    WebEngineBrowser browser{QString()};
    QWebEnginePage* page = browser.view()->page();
    std::vector<ServiceAnswer> heard;
    browser.onServiceAnswer = [&heard](const ServiceAnswer& answer) { heard.push_back(answer); };
    browser.navigate(server.loginUrl().toStdString());
    ASSERT_TRUE(waitFor(page, QString(kRowsScript) + " == 21"));
    ASSERT_TRUE(serveUntil([&] { return heard.size() >= 4; }));

    for (const char* way : {"xhr", "fetch", "unread"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + ": " + c.what);
            shaped.memberAnswer = c.body;
            shaped.memberStatus = c.status.empty() ? "200 OK" : c.status;
            shaped.memberType = c.type;
            server.setGroups({shaped});
            heard.clear();
            const QString script = QString(R"((function () {
                var way = "%1", body = "gc=%2&st=21&end=41&sort=0&bkn=5381";
                var address = "/cgi-bin/qun_mgr/search_group_members";
                window.got = undefined;
                if (way === "xhr") {
                    var xhr = new XMLHttpRequest();
                    xhr.open("POST", address);
                    xhr.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
                    xhr.onloadend = function () { window.got = xhr.status; };
                    xhr.send(body);
                    return true;
                }
                var answered = fetch(address, {method: "POST", body: body,
                    headers: {"Content-Type": "application/x-www-form-urlencoded"}});
                if (way === "unread") {
                    answered.then(function (r) { window.got = r.status; });
                } else {
                    answered.then(function (r) {
                        return r.json().catch(function () { return null; })
                            .then(function () { window.got = r.status; });
                    });
                }
                return true;
            })())")
                                       .arg(way, QString::fromStdString(shaped.gid));
            ASSERT_EQ(evaluate(page, script), true);
            ASSERT_TRUE(waitFor(page, "window.got !== undefined"));
            ASSERT_TRUE(serveUntil([&] {
                return std::any_of(heard.begin(), heard.end(),
                                   [](const ServiceAnswer& a) { return a.answered; });
            }));
            ASSERT_EQ(heard.size(), 2u);
            const ServiceAnswer& answer = heard[1];
            EXPECT_EQ(answer.group, shaped.gid);
            EXPECT_EQ(answer.first, 21);
            EXPECT_EQ(answer.errorCode, c.errorCode);
            EXPECT_EQ(answer.errorText, c.errorText);
            EXPECT_EQ(answer.count, c.count);
            EXPECT_EQ(answer.returned, c.returned);
            EXPECT_EQ(answer.httpStatus, c.httpStatus);
            if (c.returned > 0) {
                ASSERT_TRUE(answer.members);
                ASSERT_EQ(answer.members->size(), 2u);
                EXPECT_EQ((*answer.members)[0].number, "10001");
                EXPECT_EQ((*answer.members)[0].role, MemberRole::Owner);
                EXPECT_EQ((*answer.members)[1].number, "10002");
            }
        }
    }
}

// The group list in the shapes a real service may send it: a role without a list, a list of
// null, numbers as numbers, a name of null, and an answer without any list, which names no group
// rather than an account without groups.
TEST(AnswerObserver, TellsTheGroupListsGroupsWhateverTheShapeOfItsLists) {
    const struct Case {
        const char* what;
        std::string body;
        std::optional<std::vector<ServiceGroup>> groups;
    } cases[] = {
        {"all three lists",
         R"({"ec":0,"create":[{"gc":111,"gn":"一"}],"manage":[{"gc":"222","gn":"二"}],)"
         R"("join":[{"gc":333,"gn":null}]})",
         std::vector<ServiceGroup>{{"111", "一", GroupRole::Created},
                                   {"222", "二", GroupRole::Managed},
                                   {"333", "", GroupRole::Joined}}},
        {"lists missing or null", R"({"ec":"0","manage":null,"join":[{"gc":"444","gn":"四"}]})",
         std::vector<ServiceGroup>{{"444", "四", GroupRole::Joined}}},
        {"the number under gid", R"({"ec":0,"join":[{"gc":null,"gid":555,"gn":"五"}]})",
         std::vector<ServiceGroup>{{"555", "五", GroupRole::Joined}}},
        {"no list at all", R"({"ec":0})", std::nullopt},
        {"an error", R"({"ec":1,"create":[{"gc":111}]})", std::nullopt},
    };
    RealPageServer server(fixtureAccount());
    WebEngineBrowser browser{QString()};
    QWebEnginePage* page = browser.view()->page();
    std::vector<ServiceAnswer> heard;
    browser.onServiceAnswer = [&heard](const ServiceAnswer& answer) { heard.push_back(answer); };
    browser.navigate(server.loginUrl().toStdString());
    ASSERT_TRUE(waitFor(page, QString(kRowsScript) + " == 9"));
    ASSERT_TRUE(serveUntil([&] { return heard.size() >= 4; }));  // the page's own two requests
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        server.answerGroupListWith(c.body);
        const QString script = R"((function () {
            window.got = undefined;
            var xhr = new XMLHttpRequest();
            xhr.open("POST", "/cgi-bin/qun_mgr/get_group_list");
            xhr.onloadend = function () { window.got = true; };
            xhr.send("bkn=5381");
            return true;
        })())";
        ASSERT_EQ(evaluate(page, script), true);
        ASSERT_TRUE(waitFor(page, "window.got !== undefined"));
        ASSERT_TRUE(serveUntil([&] {
            return std::any_of(heard.begin(), heard.end(),
                               [](const ServiceAnswer& a) { return a.answered; });
        }));
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[1].list, ServiceAnswer::List::Groups);
        EXPECT_EQ(heard[1].groups, c.groups);
    }
}

int main(int argc, char* argv[]) {
    prepareOffscreenBrowser();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
