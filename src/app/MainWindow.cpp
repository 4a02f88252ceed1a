// Start-up and the wiring of the window's events; the boxes and the captions as the core has them.
#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSystemTrayIcon>

#include "app/BatchWindows.h"
#include "app/HelpCommands.h"
#include "app/MemberHistoryWindow.h"
#include "app/PageUnreachablePanel.h"
#include "app/ProgressView.h"
#include "history/ReportWriting.h"
#include "history/RunRecordsOnDisk.h"
#include "platform/qt/FieldText.h"
#include "program/CaptionLayout.h"
#include "results/BatchSummary.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"
#include "run/BatchController.h"
#include "run/BatchSettings.h"
#include "run/BoxQueue.h"
#include "run/ExtractionRun.h"
#include "run/GroupReader.h"
#include "run/PageRest.h"
#include "run/RunRules.h"
#include "run/SavedGroupList.h"
#include "run/Shutdown.h"
#include "run/TrayNotes.h"
#include "tools/CardSheetUpkeep.h"
#include "tools/CommandRun.h"
#include "tools/FileMenuCommands.h"
#include "tools/ToolsMenuCommands.h"

namespace {

int topTwips(const MainWindow& form, const QWidget* w) {
    return form.pixelsToTwips(w->y());
}

// Moves only a control whose top changes.
void setTopTwips(const MainWindow& form, QWidget* w, int twips) {
    if (topTwips(form, w) != twips) {
        w->move(w->x(), form.twipsToPixels(twips));
    }
}

}  // namespace

MainWindow::MainWindow(MainWindowEnvironment environment) : env_(std::move(environment)) {
    // The pictures are compiled into a static library, whose resources must be pulled in.
    Q_INIT_RESOURCE(resources);
    setObjectName("Form1");
    setWindowTitle(qs(kApplicationTitle));
    createControls();
    createMenus();
    createSubsystems();
    connectMenus();
    placeControls();
    startUp();
}

MainWindow::~MainWindow() {
    life_.close();
}

void MainWindow::createSubsystems() {
    progress_ = std::make_unique<ProgressView>(progressBar, runStatusPanel, env_.clock);
    groupReader_ = std::make_unique<GroupReader>(
        env_.browser, env_.clock, env_.memberPageUrl,
        GroupReader::Events{
            .picked = [this](const PickedGroup& picked) { showPicked(picked); },
            .progress = [this](const Progress& progress) { progress_->show(progress); },
            .beep = [this] { env_.dialogs.beep(); },
            .start = [this] { startCommand(); },
        });
    pageRest_ = std::make_unique<PageRest>(env_.browser, env_.clock, [this] {
        return (batchControl_ && batchControl_->busy()) || batchWindow();
    });
    const PickedGroup& picked = groupReader_->picked();
    const std::string versionName = env_.systemVersion ? env_.systemVersion() : std::string();
    records_ = std::make_unique<RunRecordsOnDisk>(env_.appFolder);
    run_ = std::make_unique<ExtractionRun>(
        picked,
        ExtractionRun::Setup{versionName, env_.appFolder, env_.memberPageUrl,
                             std::string(kMailSuffix)},
        env_.browser, env_.clock, *records_,
        RunNotices{
            .progress =
                [this](const Progress& progress) {
                    progress_->show(progress);
                    // A run that has gone back to the start may have been what kept the page up.
                    pageRest_->check();
                },
            .message = [this](const RunMessage& message) { showBox(message); },
            .report = [this](const RunReport& report) { runReported(report); },
            .log = [](const std::string& line) { qInfo("%s", line.c_str()); },
            .rolesChanged = [this](const GroupRoles& roles) { keepRoles(roles); },
        });
    run_->knowRoles(GroupRoles::load(env_.appFolder));
    cardSheets_ = std::make_unique<CardSheetUpkeep>(
        env_.appFolder, scanVariantFor(versionName), std::string(kMailSuffix), env_.clock,
        [this] { return run_->stage() == ExtractionRun::Stage::WaitingForGroupPage; });
    boxes_ = std::make_unique<BoxQueue>(env_.clock, life_, [this](const RunMessage& message) {
        env_.dialogs.message(message.text, message.caption);
    });
    groupList_ = std::make_unique<SavedGroupList>(env_.appFolder);
    tray_ = std::make_unique<TrayNotes>(TrayNotes::Icon{
        .available =
            [] {
                return QSystemTrayIcon::isSystemTrayAvailable() &&
                       QSystemTrayIcon::supportsMessages();
            },
        .show = [this](const TrayMessage& message) { showTrayMessage(message); },
        .hide =
            [this] {
                if (trayIcon_) {
                    trayIcon_->hide();
                }
            },
    });
    shutdown_ = std::make_unique<Shutdown>(Shutdown::Parts{
        .life = life_,
        .groupList = *groupList_,
        .groupReader = *groupReader_,
        .boxes = *boxes_,
        .run = *run_,
        .dialogs = env_.dialogs,
        .appFolder = env_.appFolder,
        .closeOtherWindows = [this] { closeOtherWindows(); },
        .printProblem = [](const std::string& line) { qWarning("%s", line.c_str()); },
    });

    batchControl_ = std::make_unique<BatchController>(
        picked, *run_, env_.browser, env_.clock, life_, *pageRest_,
        BatchController::Setup{env_.appFolder, env_.memberPageUrl}, writeScheduledReport,
        BatchController::Window{
            .startRun = [this] { startRunNow(); },
            .showStatus = [this](const std::string& text) { showBatchStatus(text); },
            .loginLost = [this] { batchLoginLost(); },
            .batchOver = [this] { batchOver(); },
            .showSummary = [this](const BatchEnding& ending) { showBatchSummary(ending); },
        });

    commandGate_ =
        std::make_unique<CommandGate>(env_.dialogs, env_.clock, life_, [this](bool busy) {
            startPicture->setCursor(busy ? Qt::WaitCursor : Qt::PointingHandCursor);
        });
    fileMenu_ = std::make_unique<FileMenuCommands>(env_.appFolder, env_.dialogs, env_.launcher,
                                                   *commandGate_);
    toolsMenu_ = std::make_unique<ToolsMenuCommands>(env_.appFolder, env_.dialogs, env_.filePicker,
                                                     env_.launcher, *commandGate_);

    helpCommands_ = std::make_unique<HelpCommands>(env_.programFolder, env_.launcher,
                                                   env_.systemFacts, env_.dialogs, this);

    env_.browser.onDocumentComplete = [this, closing = life_.token()](const std::string& url) {
        if (!*closing) {
            pageCompleted(url);
        }
    };
    env_.browser.onGroupTitles = [this, closing = life_.token()](const GroupTitles& titles) {
        if (!*closing) {
            groupReader_->titlesTold(titles);
        }
    };
    env_.browser.onServiceAnswer = [this, closing = life_.token()](const ServiceAnswer& answer) {
        if (!*closing) {
            run_->serviceAnswered(answer);
            batchControl_->serviceAnswered(answer);
        }
    };
    env_.browser.onPageUnreachable = [this, closing = life_.token()] {
        if (!*closing) {
            pageUnreachable();
        }
    };
    env_.browser.onPageGone = [this, closing = life_.token()] {
        if (!*closing) {
            run_->pageGone();
        }
    };
    // The boxes show the picked group; what the user types into them changes it.
    for (QComboBox* box : {groupNumberBox, groupNameBox, memberCountBox}) {
        connect(box, &QComboBox::editTextChanged, this, [this] { boxEdited(); });
    }
    // The number box filters the keys that reach it: a combo box hands its keys to its line
    // edit directly, so the filter sits on both.
    groupNumberBox->installEventFilter(this);
    groupNumberBox->lineEdit()->installEventFilter(this);
}

// The boxes show what the start made of the group list: the number first, and each list as
// long as the history.
void MainWindow::keepNumberFirst() {
    QComboBox* const history = groupNumberBox;
    const SavedGroupList::Start start = groupList_->started(history->currentText().toStdString());
    if (start.numberWasAt) {
        removeEntry(history, static_cast<int>(*start.numberWasAt));
    }
    {
        const QSignalBlocker blocker(history);
        history->insertItem(0, history->currentText());
        history->setCurrentIndex(0);
    }
    for (const auto& [combo, beyond] :
         {std::pair{groupNumberBox, start.numberBeyond}, std::pair{groupNameBox, start.nameBeyond},
          std::pair{memberCountBox, start.countBeyond}}) {
        if (beyond) {
            removeEntry(combo, static_cast<int>(*beyond));
        }
    }
}

void MainWindow::startUp() {
    versionNameBox->setText(QString::fromStdString(env_.systemVersion ? env_.systemVersion() : ""));
    setText(groupNumberBox, "");
    placeCaptions(CaptionLayout::marksLowered(captionTops()));
    // The window skin belongs at this point of start-up. Its library is a closed Windows one with
    // no counterpart here, and nothing else depends on it: the windows keep the desktop's own
    // look, which the user chose, rather than an imitation of a skin file nothing here can read.
    env_.browser.navigate(env_.memberPageUrl);
    createResultFolders(env_.appFolder);
    placeProgressBar();
    showGroupList();
    showRoles();
    placeCaptions(CaptionLayout::captionsAligned(captionTops(), topTwips(*this, groupNumberBox)));
}

void MainWindow::showRoles() {
    const GroupRoles& roles = run_->roles();
    // A change of the current entry's data writes its text into the box, which would undo
    // what the box shows now.
    const QString shown = groupNumberBox->currentText();
    const QSignalBlocker blocker(groupNumberBox);
    for (int i = 0; i < groupNumberBox->count(); ++i) {
        const std::string number = groupNumberBox->itemText(i).toStdString();
        const std::string role = roles.textOf(number);
        groupNumberBox->setItemData(i, role.empty() ? QVariant() : qs(number + "  " + role),
                                    Qt::AccessibleTextRole);
        groupNumberBox->setItemData(i, role.empty() ? QVariant() : qs(role), Qt::ToolTipRole);
    }
    if (groupNumberBox->currentText() != shown) {
        groupNumberBox->setEditText(shown);
    }
    groupRoleLabel->setText(qs(roles.textOf(groupReader_->picked().number)));
}

// The page's group list is the latest word on the account's roles: kept for the next start,
// when the page has not asked yet. The page tells them again at each visit, so a file that cannot
// be written is said on standard error rather than in a box each time.
void MainWindow::keepRoles(const GroupRoles& roles) {
    if (const Result<void> saved = roles.save(env_.appFolder); !saved) {
        const std::string path = joinUnder(env_.appFolder, GroupRoles::kFileName);
        qWarning("orvanta: 群身份没有保存：%s。", fileNotWrittenText(path, saved.error()).c_str());
    }
    showRoles();
}

CaptionLayout::Tops MainWindow::captionTops() const {
    return {
        .groupNameCaption = topTwips(*this, groupNameCaption),
        .groupNumberMark = topTwips(*this, groupNumberMark),
        .groupNumberCaption = topTwips(*this, groupNumberCaption),
        .memberCountMark = topTwips(*this, memberCountMark),
        .memberCountCaption = topTwips(*this, memberCountCaption),
    };
}

void MainWindow::placeCaptions(const CaptionLayout::Tops& tops) {
    setTopTwips(*this, groupNameCaption, tops.groupNameCaption);
    setTopTwips(*this, groupNumberMark, tops.groupNumberMark);
    setTopTwips(*this, groupNumberCaption, tops.groupNumberCaption);
    setTopTwips(*this, memberCountMark, tops.memberCountMark);
    setTopTwips(*this, memberCountCaption, tops.memberCountCaption);
}

void MainWindow::showGroupList() {
    if (const std::optional<RunMessage> said = groupList_->load()) {
        env_.dialogs.message(said->text, said->caption);
    }
    const GroupLists& lists = groupList_->lists();
    for (const auto& [combo, entries] :
         {std::pair{groupNameBox, &lists.names}, std::pair{groupNumberBox, &lists.numbers},
          std::pair{memberCountBox, &lists.counts}}) {
        for (const std::string& entry : *entries) {
            appendEntry(combo, entry);
        }
    }
}

void MainWindow::pageCompleted(const std::string& url) {
    unreachablePanel->hide();
    groupReader_->pageCompleted(url);
    batchControl_->pageCompleted();
}

void MainWindow::pageUnreachable() {
    unreachablePanel->show();
    unreachablePanel->raise();
    batchControl_->pageUnreachable();
}

void MainWindow::startCommand() {
    // During a batch the batch starts each group's run; the user's own start only beeps.
    if (batchControl_->batch().running()) {
        env_.dialogs.beep();
        return;
    }
    startRunNow();
}

void MainWindow::startRunNow() {
    // A start pressed again while the first one lets events run would see its history half
    // updated.
    if (startRunning_) {
        return;
    }
    startRunning_ = true;
    pageRest_->wake();
    if (run_->startCommand()) {
        keepNumberFirst();
        showRoles();
    }
    cardSheets_->poke();
    startRunning_ = false;
    if (!life_.closing()) {
        if (const std::optional<RunMessage> notSaved = groupList_->saveChanges()) {
            showBox(*notSaved);
        }
    }
}

BatchWindow* MainWindow::batchWindow() const {
    return batchWindow_ && !batchWindow_->isHidden() ? batchWindow_.data() : nullptr;
}

BatchSummaryWindow* MainWindow::batchSummaryWindow() const {
    return batchSummaryWindow_ && !batchSummaryWindow_->isHidden() ? batchSummaryWindow_.data()
                                                                   : nullptr;
}

void MainWindow::openBatchWindow() {
    if (batchWindow()) {
        batchWindow_->raise();
        batchWindow_->activateWindow();
        return;
    }
    // The batch window reads the page's chooser.
    pageRest_->wake();
    batchWindow_ = new BatchWindow(env_.browser, env_.clock, env_.dialogs, life_, *batchControl_,
                                   env_.appFolder, this);
    batchWindow_->setAttribute(Qt::WA_DeleteOnClose);
    connect(batchWindow_, &QObject::destroyed, this, [this, closing = life_.token()] {
        if (!*closing) {
            pageRest_->check();
        }
    });
    batchWindow_->show();
}

MemberHistoryWindow* MainWindow::historyWindow() const {
    return historyWindow_ && !historyWindow_->isHidden() ? historyWindow_.data() : nullptr;
}

void MainWindow::openHistoryWindow() {
    // A window left open from before shows the history as it is now.
    if (historyWindow()) {
        historyWindow_->reload();
        historyWindow_->raise();
        historyWindow_->activateWindow();
        return;
    }
    if (historyWindow_) {
        historyWindow_->deleteLater();
    }
    historyWindow_ =
        new MemberHistoryWindow(env_.appFolder, this, &env_.clock, &batchControl_->settings());
    historyWindow_->setAttribute(Qt::WA_DeleteOnClose);
    historyWindow_->show();
}

BatchExtraction& MainWindow::batch() {
    return batchControl_->batch();
}

BatchSchedule& MainWindow::batchSchedule() {
    return batchControl_->schedule();
}

// A lost login holds the batch until the user has logged in again and goes on, which the batch
// window offers: it opens if it was closed (a round of a schedule runs without it), and the user
// is told where the desktop allows it, by a message of the tray icon, else by the taskbar.
void MainWindow::batchLoginLost() {
    if (!batchWindow()) {
        openBatchWindow();
    }
    batchWindow_->loginLost();
    tray_->loginLost();
    QApplication::alert(this);
    QApplication::alert(batchWindow_);
}

void MainWindow::showTrayMessage(const TrayMessage& message) {
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
        trayIcon_->setToolTip(qs(TrayNotes::toolTip()));
    }
    trayIcon_->show();
    trayIcon_->showMessage(
        qs(message.title), qs(message.text),
        message.warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

bool MainWindow::runBatchCommand(std::vector<std::string> groups,
                                 std::function<void(const std::string&)> print,
                                 std::function<void(int)> done) {
    return batchControl_->runCommand(std::move(groups), std::move(print), std::move(done));
}

void MainWindow::batchOver() {
    if (batchWindow_) {
        batchWindow_->close();
    }
    tray_->batchOver();
}

void MainWindow::showBatchSummary(const BatchEnding& ending) {
    if (batchSummaryWindow_) {
        batchSummaryWindow_->close();
    }
    batchSummaryWindow_ =
        new BatchSummaryWindow(ending.results, ending.summaryPath, ending.problem, this);
    batchSummaryWindow_->setAttribute(Qt::WA_DeleteOnClose);
    if (!ending.reportLine.empty()) {
        batchSummaryWindow_->savedNote->setText(batchSummaryWindow_->savedNote->text() + "\n" +
                                                qs(ending.reportLine));
    }
    tray_->reportWritten(ending.reportLine);
    batchSummaryWindow_->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing is never refused.
    event->accept();
    shutdown_->windowClosing(closer_);
}

void MainWindow::closeOnExitSignal() {
    closer_ = Shutdown::Closer::ExitSignal;
    close();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    tellPageRestWhetherSeen();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    tellPageRestWhetherSeen();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        tellPageRestWhetherSeen();
    }
}

void MainWindow::tellPageRestWhetherSeen() {
    if (!life_.closing()) {
        pageRest_->windowSeen(isVisible() && !isMinimized());
    }
}

void MainWindow::closeOtherWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            window->close();
        }
    }
}

std::string MainWindow::statusText() const {
    return progress_->statusText();
}

void MainWindow::showPicked(const PickedGroup& picked) {
    showingPicked_ = true;
    setText(groupNumberBox, picked.number);
    setText(groupNameBox, picked.name);
    setText(memberCountBox, picked.memberCount);
    showingPicked_ = false;
    if (run_) {
        groupRoleLabel->setText(qs(run_->roles().textOf(picked.number)));
    }
}

void MainWindow::boxEdited() {
    if (!showingPicked_) {
        groupReader_->boxesEdited(text(groupNumberBox), text(groupNameBox), text(memberCountBox));
    }
}

void MainWindow::showBox(const RunMessage& message, std::function<void()> closed) {
    boxes_->ask(message, std::move(closed));
}

// The report opens once the bar has run up to its top, and the run goes back to the group list
// once the user has read it.
void MainWindow::runReported(const RunReport& report) {
    progress_->whenShown(
        [this, message = report.message] { showBox(message, [this] { run_->reportClosed(); }); });
}

bool MainWindow::filterNumberKey(const QKeyEvent* key) {
    // Every key that types a character, control characters included, goes through the
    // filter; keys that type nothing (arrows, Delete, Tab to the next field) work as usual.
    int code = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        code = 13;
    } else if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
               !key->text().isEmpty()) {
        code = key->text().at(0).unicode();
    } else {
        return false;
    }
    return !groupReader_->numberKeyTyped(static_cast<char32_t>(code));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == groupNumberBox || watched == groupNumberBox->lineEdit()) {
                return filterNumberKey(static_cast<QKeyEvent*>(event));
            }
            break;
        case QEvent::MouseMove:
            if (watched == startPicture) {
                startPicture->setPixmap(startPictureHover->pixmap());
            } else if (watched == centralWidget()) {
                const auto* move = static_cast<QMouseEvent*>(event);
                if (!centralWidget()->childAt(move->position().toPoint())) {
                    startPicture->setPixmap(startPictureNormal->pixmap());
                }
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(watched);
            if (release->button() == Qt::LeftButton && widget &&
                widget->rect().contains(release->position().toPoint())) {
                if (watched == startPicture) {
                    startCommand();
                    return true;
                }
                if (watched == backPicture) {
                    groupReader_->backToGroupList();
                    return true;
                }
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}
