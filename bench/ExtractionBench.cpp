// How long a run takes with the real window and the real Qt WebEngine, offscreen, against a
// member page served on 127.0.0.1:
//
//  1. the write phase of a 3000-member group whose rows are all on the page: from the end of
//     the page-loading wait to the last result file, for both variants and, in the record
//     variant, for rows of nine cells as well as five; the share of it that the one read of the
//     member rows takes; and how long the details workbook, which the run writes on a thread of
//     its own, takes when built and written again apart on the same rows;
//  2. a whole run of a 205-member group, from the start command to the completion report, on a
//     page whose rows arrive as it is scrolled and on one that holds them all at once, beside
//     the fixed wait of one scroller tick per ten members that the page-loading wait once was.
//
//   QT_QPA_PLATFORM=offscreen build/bench/orvanta_extraction_bench [--quick] [--runs N]
//
// --quick runs the window's timers ten times faster in part 2; --runs sets the runs of each
// case in part 1 (5).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "core/TempFolder.h"
#include "e2e/MemberPageServer.h"
#include "e2e/ServeEvents.h"
#include "fakes/FakeDialogs.h"
#include "fakes/FakeLauncher.h"
#include "fakes/FakeSystemFacts.h"
#include "page/WebEngineBrowser.h"
#include "platform/qt/BrowserEnvironment.h"
#include "platform/qt/QtClock.h"
#include "results/DetailsWorkbook.h"
#include "results/MemberDetails.h"
#include "run/ExtractionRun.h"

namespace {

using Instant = std::chrono::steady_clock::time_point;

Instant now() {
    return std::chrono::steady_clock::now();
}

double msBetween(Instant from, Instant to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A member-management page with four groups. The rows of a group go into tables of a
// hundred, each after a heading row; a group either shows every row at once or shows ten more
// each time the page is scrolled to its bottom, as the real page does. The rows have five
// cells, or nine where the group is wide: gender, years, and the dates of joining and of the
// last message, as the real page shows them.
constexpr auto kMemberPage = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>群成员管理</title>
<style>
  body { font-family: sans-serif; margin: 0; }
  .member-row td { height: 60px; white-space: pre; }
</style>
</head>
<body>
<div id="groups">
  <h3>选择QQ群</h3>
  <a id="g900001" href="#gid=900001">写入群</a>
  <a id="g900002" href="#gid=900002">滚动群</a>
  <a id="g900003" href="#gid=900003">整页群</a>
  <a id="g900004" href="#gid=900004">详情群</a>
</div>
<div id="members" style="display: none">
  <div id="groupTit"></div>
  <div id="groupMemberTit"></div>
  <div id="tables"></div>
</div>
<script>
  var groups = {
    "900001": { name: "写入群", count: 3000, perScroll: 0 },
    "900002": { name: "滚动群", count: 205, perScroll: 10 },
    "900003": { name: "整页群", count: 205, perScroll: 0 },
    "900004": { name: "详情群", count: 3000, perScroll: 0, wide: true }
  };
  var rowsPerTable = 100, group = null, shown = 0, table = null;

  function addRows(n) {
    for (var i = 0; i < n && shown < group.count; i++, shown++) {
      if (shown % rowsPerTable == 0) {
        table = document.createElement("table");
        var heading = table.insertRow(-1);
        var headings = ["", "序号", "昵称", "群名片", "QQ号"];
        if (group.wide) headings = headings.concat(["性别", "Q龄", "入群时间", "最后发言"]);
        headings.forEach(function (t) {
          heading.appendChild(document.createElement("th")).innerText = t;
        });
        document.getElementById("tables").appendChild(table);
      }
      var row = table.insertRow(-1);
      row.className = "member-row";
      var n1 = shown + 1;
      var cells = ["", String(n1), "昵称" + n1, "名片" + n1, String(100000 + n1)];
      if (group.wide) {
        cells = cells.concat([n1 % 2 ? "男" : "女", (n1 % 15) + "年", "2021-03-04",
                              "2022-05-06 10:20:30"]);
      }
      for (var c = 0; c < cells.length; c++) row.insertCell(-1).innerText = cells[c];
    }
  }

  function showGroup() {
    var match = /#gid=(\d+)/.exec(location.hash);
    if (!match || !groups[match[1]]) return;
    group = groups[match[1]];
    document.getElementById("groups").style.display = "none";
    document.getElementById("members").style.display = "block";
    document.getElementById("groupTit").innerText = group.name + "(" + match[1] + ")";
document.getElementById("groupMemberTit").innerText = "群成员人数: " + group.count + "/3000";
addRows(group.perScroll || group.count);
}

window.addEventListener(
    "scroll", function() {
        if (group && group.perScroll &&
            window.innerHeight + window.scrollY >= document.body.scrollHeight - 2) {
            addRows(group.perScroll);
        }
    });
window.addEventListener("hashchange", showGroup);
showGroup();
</script>
</body>
</html>
)html";

struct PageGroup {
    const char* id;  // the link that picks it
    int memberCount;
};
constexpr PageGroup kWriteGroup{"g900001", 3000};
constexpr PageGroup kScrolledGroup{"g900002", 205};
constexpr PageGroup kWholeGroup{"g900003", 205};
constexpr PageGroup kWideGroup{"g900004", 3000};

constexpr int kScrollerMs = 2001;

// Hands every call to the real browser and notes when the body text and the member rows were
// asked for and answered.
class TimedBrowser : public Browser {
public:
    explicit TimedBrowser(WebEngineBrowser& inner) : inner_(inner) {
        inner_.onDocumentComplete = [this](const std::string& url) {
            if (onDocumentComplete) {
                onDocumentComplete(url);
            }
        };
        inner_.onServiceAnswer = [this](const ServiceAnswer& answer) {
            if (onServiceAnswer) {
                onServiceAnswer(answer);
            }
        };
        inner_.onGroupTitles = [this](const GroupTitles& titles) {
            if (onGroupTitles) {
                onGroupTitles(titles);
            }
        };
    }

    std::optional<Instant> bodyAnswered, rowsAsked, rowsAnswered;
    std::size_t rowsRead = 0;
    std::optional<MemberTable> lastTable;

    void navigate(const std::string& url) override { inner_.navigate(url); }
    void refresh() override { inner_.refresh(); }
    std::string locationUrl() const override { return inner_.locationUrl(); }
    void readGroupTitles(std::function<void(const GroupTitles&)> done) override {
        inner_.readGroupTitles(std::move(done));
    }
    void readBodyText(std::function<void(const std::optional<std::string>&)> done) override {
        inner_.readBodyText([this, done](const std::optional<std::string>& body) {
            bodyAnswered = now();
            done(body);
        });
    }
    void readMemberRows(std::function<void(const std::optional<MemberTable>&)> done) override {
        rowsAsked = now();
        inner_.readMemberRows([this, done](const std::optional<MemberTable>& table) {
            rowsAnswered = now();
            rowsRead = table ? table->rows.size() : 0;
            lastTable = table;
            done(table);
        });
    }
    void readLoadState(std::function<void(const std::optional<LoadState>&)> done) override {
        inner_.readLoadState(std::move(done));
    }
    void scrollToBottom() override { inner_.scrollToBottom(); }
    void setResting(bool resting) override { inner_.setResting(resting); }
    bool holdsLoginFor(const std::string& url) const override { return inner_.holdsLoginFor(url); }
    void readGroupChooser(
        std::function<void(const std::optional<std::vector<ChooserGroup>>&)> done) override {
        inner_.readGroupChooser(std::move(done));
    }
    void openChooserGroup(const std::string& number,
                          std::function<void(const std::optional<ChooserClick>&)> done) override {
        inner_.openChooserGroup(number, std::move(done));
    }

private:
    WebEngineBrowser& inner_;
};

// One window with its own browser and a fresh application folder, as the program starts.
class Session {
public:
    Session(const std::string& memberPage, const std::string& versionName, double speedUp)
        : memberPage_(memberPage), clock_(speedUp) {
        dialogs_.whileOpen = [this] {
            if (!reported) {
                reported = now();
            }
        };
        form_ = std::make_unique<MainWindow>(MainWindowEnvironment{
            .browser = timed_,
            .browserView = web_.view(),
            .dialogs = dialogs_,
            .filePicker = dialogs_,
            .launcher = launcher_,
            .systemFacts = facts_,
            .clock = clock_,
            .appFolder = folder_.str(),
            .programFolder = folder_.str(),
            .systemVersion = [versionName] { return versionName; },
            .memberPageUrl = memberPage,
        });
        form_->show();
    }
    ~Session() {
        form_->close();
        form_.reset();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The group list loads and the user clicks the group's link.
    bool pickGroup(const PageGroup& group) {
        if (!serveUntil([&] { return web_.locationUrl() == memberPage_; }, 30'000)) {
            return false;
        }
        // The answers may outlive this frame, so they write into shared state.
        auto listShown = std::make_shared<bool>(false);
        auto asking = std::make_shared<bool>(false);
        const QString linkThere = QStringLiteral("!!document.getElementById('%1')").arg(group.id);
        if (!serveUntil(
                [&] {
                    if (!*asking && !*listShown) {
                        *asking = true;
                        web_.view()->page()->runJavaScript(
                            linkThere, [listShown, asking](const QVariant& result) {
                                *listShown = result.toBool();
                                *asking = false;
                            });
                    }
                    return *listShown;
                },
                30'000)) {
            return false;
        }
        web_.view()->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(group.id));
        const QString count = QString::number(group.memberCount);
        return serveUntil([&] { return form_->memberCountBox->currentText() == count; }, 30'000);
    }

    // Gives the start command and serves events until the completion report; notes the end of
    // the run's files on the way.
    bool run(int limitMs) {
        started = now();
        form_->startCommand();
        return serveUntil(
            [&] {
                if (timed_.rowsAsked && !scanEnded &&
                    form_->run().stage() == ExtractionRun::Stage::Reporting) {
                    scanEnded = now();
                }
                return reported.has_value();
            },
            limitMs);
    }

    const TimedBrowser& browser() const { return timed_; }
    int scrollTicks() { return form_->run().scrollerTicks(); }

    std::optional<Instant> started, scanEnded, reported;

private:
    std::string memberPage_;
    TempFolder folder_;
    WebEngineBrowser web_{QString()};
    TimedBrowser timed_{web_};
    FakeDialogs dialogs_;
    FakeLauncher launcher_;
    FakeSystemFacts facts_;
    QtClock clock_;
    std::unique_ptr<MainWindow> form_;
};

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

bool writePhase(const std::string& memberPage, int runs) {
    std::printf("1. Write phase: %d members in %d tables, all on the page, %d runs each\n",
                kWriteGroup.memberCount, kWriteGroup.memberCount / 100, runs);
    std::printf(
        "   (from the end of the page-loading wait to the end of the scanner's tick; the\n"
        "   run writes the details workbook on a thread of its own, timed here apart)\n\n");
    const struct {
        const char* label;
        std::string versionName;
        PageGroup group;
    } cases[] = {
        {"staged (\"Windows XP\")", "Windows XP", kWriteGroup},
        {"record (\"\")", "", kWriteGroup},
        {"record, 9 cells a row", "", kWideGroup},
    };
    TempFolder workbookFolder;
    for (const auto& c : cases) {
        std::vector<double> totals, reads, shares, workbooks;
        for (int i = 0; i < runs; ++i) {
            Session session(memberPage, c.versionName, 1.0);
            if (!session.pickGroup(c.group) || !session.run(120'000) || !session.scanEnded ||
                !session.browser().rowsAnswered) {
                std::fprintf(stderr, "run %d of %s did not finish\n", i + 1, c.label);
                return false;
            }
            const TimedBrowser& timed = session.browser();
            const double total = msBetween(*timed.rowsAsked, *session.scanEnded);
            const double read = msBetween(*timed.rowsAsked, *timed.rowsAnswered);
            if (timed.rowsRead != static_cast<std::size_t>(c.group.memberCount)) {
                std::fprintf(stderr, "run %d of %s read %zu rows\n", i + 1, c.label,
                             timed.rowsRead);
                return false;
            }
            const Instant workbookStart = now();
            const Result<void> written = writeDetailsWorkbook(
                workbookFolder.path() / "details.xlsx", buildMemberDetails(*timed.lastTable));
            const double workbook = msBetween(workbookStart, now());
            if (!written) {
                std::fprintf(stderr, "the workbook of run %d was not written\n", i + 1);
                return false;
            }
            std::printf("   %-22s run %d: %7.1f ms, page read %6.1f ms, workbook %5.1f ms\n",
                        c.label, i + 1, total, read, workbook);
            totals.push_back(total);
            reads.push_back(read);
            shares.push_back(100.0 * read / total);
            workbooks.push_back(workbook);
        }
        const Spread t = spread(totals), r = spread(reads), s = spread(shares),
                     w = spread(workbooks);
        std::printf(
            "   %-22s write phase min %.1f / median %.1f / max %.1f ms; page read min %.1f / "
            "median %.1f / max %.1f ms, %.0f %% of the phase (median; %.0f-%.0f %%); details "
            "workbook min %.1f / median %.1f / max %.1f ms\n\n",
            c.label, t.min, t.median, t.max, r.min, r.median, r.max, s.median, s.min, s.max, w.min,
            w.median, w.max);
    }
    return true;
}

bool wholeRun(const std::string& memberPage, double speedUp) {
    const int tickMs = static_cast<int>(kScrollerMs / speedUp);
    std::printf("2. Whole run of a %d-member group, record variant, scroller every %d ms%s\n",
                kScrolledGroup.memberCount, tickMs, speedUp == 1.0 ? "" : " (--quick)");
    std::printf("   (from the start command to the completion report)\n\n");
    const int fixedTicks = kScrolledGroup.memberCount / 10 + 1;
    const double fixedWaitMs = fixedTicks * kScrollerMs / speedUp;
    const struct {
        const char* label;
        PageGroup group;
    } pages[] = {{"rows arrive on scroll", kScrolledGroup}, {"all rows at once", kWholeGroup}};
    for (const auto& page : pages) {
        Session session(memberPage, "", speedUp);
        if (!session.pickGroup(page.group) || !session.run(180'000) ||
            !session.browser().rowsAsked || !session.browser().bodyAnswered || !session.scanEnded) {
            std::fprintf(stderr, "the run on the page whose %s did not finish\n", page.label);
            return false;
        }
        const TimedBrowser& timed = session.browser();
        const double total = msBetween(*session.started, *session.reported);
        const double wait = msBetween(*timed.bodyAnswered, *timed.rowsAsked);
        const double rest = total - wait;
        std::printf("   %-22s wait %2d ticks %7.0f ms, rest of the run %5.0f ms, %zu rows read\n",
                    page.label, session.scrollTicks(), wait, rest, timed.rowsRead);
        std::printf(
            "   %-22s rest: %.0f ms to the body read, %.0f ms write phase, %.0f ms from the "
            "scan's end to the report\n",
            "", msBetween(*session.started, *timed.bodyAnswered),
            msBetween(*timed.rowsAsked, *session.scanEnded),
            msBetween(*session.scanEnded, *session.reported));
        std::printf(
            "   %-22s before: %d ticks x %d ms = %.1f s + %.0f ms = %.1f s; after: %.1f s\n\n", "",
            fixedTicks, tickMs, fixedWaitMs / 1000, rest, (fixedWaitMs + rest) / 1000,
            total / 1000);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    prepareBrowserEnvironment();
    QApplication app(argc, argv);
    bool quick = false;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--runs N]\n", argv[0]);
            return 2;
        }
    }

    TempFolder pageFolder;
    writeBytes(pageFolder.path() / "member.html", kMemberPage);
    MemberPageServer server(QString::fromStdString(pageFolder.str()));
    if (!server.listening()) {
        std::fprintf(stderr, "the page server could not listen\n");
        return 1;
    }
    const std::string memberPage = server.url("member.html").toStdString();
    if (!writePhase(memberPage, runs) || !wholeRun(memberPage, quick ? 10.0 : 1.0)) {
        return 1;
    }
    return 0;
}
