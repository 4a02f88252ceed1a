// Start-up, the saved group list, shutdown, and the wiring of the window's events.
#include "app/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <ctime>
#include <filesystem>

#include "app/BatchWindows.h"
#include "app/GroupListFile.h"
#include "app/HelpCommands.h"
#include "app/MemberHistoryWindow.h"
#include "extract/BatchSummary.h"
#include "extract/ResultStore.h"
#include "extract/WriteProblem.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/LocalTime.h"
#include "platform/qt/FieldText.h"
#include "run/BatchExtraction.h"
#include "run/ExtractionRun.h"
#include "run/GroupIdentification.h"
#include "run/ProgressDisplay.h"
#include "run/RunRules.h"
#include "tools/CommandRun.h"
#include "tools/FileMenuCommands.h"
#include "tools/ToolsMenuCommands.h"

namespace {

// The captions sit 30 twips below the top of the boxes they name.
constexpr int kCaptionDrop = 30;

int topTwips(const Form1& form, const QWidget* w) {
    return form.pixelsToTwips(w->y());
}

void setTopTwips(const Form1& form, QWidget* w, int twips) {
    w->move(w->x(), form.twipsToPixels(twips));
}

std::vector<std::string> entries(const QComboBox* combo) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i) {
        list.push_back(combo->itemText(i).toStdString());
    }
    return list;
}

}  // namespace

Form1::Form1(Form1Environment environment) : env_(std::move(environment)) {
    // The pictures are compiled into a static library, whose resources must be pulled in.
    Q_INIT_RESOURCE(resources);
    setObjectName("Form1");
    setWindowTitle(qs(kApplicationTitle));
    createControls();
    createMenus();
    createTimers();
    createSubsystems();
    connectMenus();
    placeControls();
    startUp();
}

Form1::~Form1() {
    life_.close();
}

void Form1::createSubsystems() {
    progress_ = std::make_unique<ProgressDisplay>(progressBar, statusPanel1);
    groupIdentification_ = std::make_unique<GroupIdentification>(
        GroupBoxes{groupNumberBox, groupNameBox, memberCountBox}, *pageReaderTimer, *progress_,
        env_.browser, env_.dialogs, life_, env_.memberPageUrl, [this] { startRun(); });
    const PickedGroup& picked = groupIdentification_->picked();
    run_ = std::make_unique<ExtractionRun>(
        ExtractionRun::Window{picked, env_.systemVersion ? env_.systemVersion() : std::string(),
                              [this] { keepNumberFirst(); }},
        ExtractionRun::Timers{*scrollTimer, *finishTimer, *pageReaderTimer, *scanTimer,
                              *reportTimer},
        *progress_, env_.browser, env_.dialogs, env_.clock, env_.appFolder, env_.memberPageUrl);
    run_->log = [](const std::string& line) { qInfo("%s", line.c_str()); };

    batch_ = std::make_unique<BatchExtraction>(
        picked, *run_, env_.browser, env_.clock, life_,
        BatchExtraction::Window{
            .start = [this] { startRunNow(); },
            .showStatus = [this](const std::string& text) { showBatchStatus(text); },
            .finished =
                [this](const std::vector<BatchGroupResult>& results) { batchFinished(results); },
            .loginLost =
                [this] {
                    if (batchWindow_) {
                        batchWindow_->loginLost();
                    }
                },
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
            groupIdentification_->DocumentComplete(url);
        }
    };
    env_.browser.onServiceAnswer = [this, closing = life_.token()](const ServiceAnswer& answer) {
        if (!*closing) {
            run_->serviceAnswered(answer);
        }
    };
    env_.browser.onPageGone = [this, closing = life_.token()] {
        if (!*closing) {
            run_->pageGone();
        }
    };
    // The boxes show the picked group; what the user types into them changes it.
    for (QComboBox* box : {groupNumberBox, groupNameBox, memberCountBox}) {
        connect(box, &QComboBox::editTextChanged, this,
                [this] { groupIdentification_->boxEdited(); });
    }
    // The number box filters the keys that reach it: a combo box hands its keys to its line
    // edit directly, so the filter sits on both.
    groupNumberBox->installEventFilter(this);
    groupNumberBox->lineEdit()->installEventFilter(this);
}

// The start command puts the number first in the box's history, the lists beside it keeping as
// many entries. Events run during the walk, and the page reader may change the box meanwhile:
// each entry is compared with the box's text as it is then.
void Form1::keepNumberFirst() {
    constexpr int kHistoryLength = 20;
    QComboBox* const history = groupNumberBox;
    for (int i = 0; i < history->count(); ++i) {
        if (history->itemText(i) == history->currentText()) {
            removeEntry(history, i);
            break;
        }
        env_.clock.processPending();
        if (life_.closing()) {
            return;
        }
    }
    {
        const QSignalBlocker blocker(history);
        history->insertItem(0, history->currentText());
        history->setCurrentIndex(0);
    }
    for (QComboBox* combo : {groupNumberBox, groupNameBox, memberCountBox}) {
        if (combo->count() > kHistoryLength) {
            removeEntry(combo, kHistoryLength);
        }
    }
}

void Form1::createTimers() {
    auto timer = [this](int interval, bool enabled, std::function<void()> tick) {
        return env_.clock.createTimer(interval, enabled, std::move(tick));
    };
    scrollTimer = timer(2001, false, [this] { run_->scrollTick(); });
    finishTimer = timer(1, false, [this] { run_->finishTick(); });
    pageReaderTimer = timer(100, true, [this] { groupIdentification_->readPickedGroup(); });
    scanTimer = timer(1, false, [this] { run_->scanTick(); });
    reportTimer = timer(1, false, [this] { run_->reportTick(); });
}

void Form1::startUp() {
    versionNameBox->setText(QString::fromStdString(env_.systemVersion ? env_.systemVersion() : ""));
    setText(groupNumberBox, "");
    // The red marks sit a little lower than the captions they stand before.
    setTopTwips(*this, memberCountMark, topTwips(*this, memberCountMark) + kCaptionDrop);
    setTopTwips(*this, groupNumberMark, topTwips(*this, groupNumberCaption) + kCaptionDrop);
    // The window skin belongs at this point of start-up. Its library is a closed Windows one with
    // no counterpart here, and nothing else depends on it: the windows keep the desktop's own
    // look, which the user chose, rather than an imitation of a skin file nothing here can read.
    env_.browser.navigate(env_.memberPageUrl);
    createResultFolders(env_.appFolder);
    placeProgressBar();
    LoadGroupList();
    savedGroupList_ = groupListText();
    scrollTimer->setEnabled(false);
    alignCaptions();
}

void Form1::alignCaptions() {
    setTopTwips(*this, groupNumberCaption, topTwips(*this, groupNumberBox) + kCaptionDrop);
    setTopTwips(*this, memberCountCaption, topTwips(*this, groupNumberCaption));
    setTopTwips(*this, groupNameCaption, topTwips(*this, groupNumberCaption));
}

void Form1::LoadGroupList() {
    const GroupListLocation location = groupListLoadPath(env_.appFolder);
    std::error_code error;
    if (!std::filesystem::exists(location.path, error)) {
        if (location.atDriveRoot) {
            env_.dialogs.message("没有找到文件", std::string(kApplicationTitle));
        }
        return;
    }
    const auto lines = readGroupListLines(location.path);
    if (!lines) {
        return;
    }
    for (const std::string& line : *lines) {
        GroupLists fields;
        appendGroupListLine(fields, line);
        for (const auto& name : fields.names) {
            appendEntry(groupNameBox, name);
        }
        for (const auto& number : fields.numbers) {
            appendEntry(groupNumberBox, number);
        }
        for (const auto& count : fields.counts) {
            appendEntry(memberCountBox, count);
        }
        env_.clock.processPending();
        if (life_.closing()) {
            return;
        }
    }
}

void Form1::SaveGroupList() {
    const GroupLists lists{entries(groupNameBox), entries(groupNumberBox), entries(memberCountBox)};
    if (saveGroupList(groupListSavePath(env_.appFolder), lists)) {
        savedGroupList_ = formatGroupList(lists);
    }
}

std::string Form1::groupListText() const {
    return formatGroupList(
        GroupLists{entries(groupNameBox), entries(groupNumberBox), entries(memberCountBox)});
}

void Form1::startRun() {
    // During a batch the batch starts each group's run; the user's own start only beeps.
    if (batch_->running()) {
        env_.dialogs.beep();
        return;
    }
    startRunNow();
}

void Form1::startRunNow() {
    // A start pressed again while the first one lets events run would see its history half
    // updated.
    if (startRunning_) {
        return;
    }
    startRunning_ = true;
    run_->startCommandClicked();
    startRunning_ = false;
    // The number history changes only here; saving it at once keeps the groups it shows when
    // the program is killed or the power goes.
    if (!life_.closing() && groupListText() != savedGroupList_) {
        SaveGroupList();
    }
}

BatchWindow* Form1::batchWindow() const {
    return batchWindow_ && !batchWindow_->isHidden() ? batchWindow_.data() : nullptr;
}

BatchSummaryWindow* Form1::batchSummaryWindow() const {
    return batchSummaryWindow_ && !batchSummaryWindow_->isHidden() ? batchSummaryWindow_.data()
                                                                   : nullptr;
}

void Form1::openBatchWindow() {
    if (batchWindow()) {
        batchWindow_->raise();
        batchWindow_->activateWindow();
        return;
    }
    batchWindow_ = new BatchWindow(env_.browser, env_.clock, env_.dialogs, life_, *batch_, this);
    batchWindow_->setAttribute(Qt::WA_DeleteOnClose);
    batchWindow_->show();
}

MemberHistoryWindow* Form1::historyWindow() const {
    return historyWindow_ && !historyWindow_->isHidden() ? historyWindow_.data() : nullptr;
}

void Form1::openHistoryWindow() {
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
    historyWindow_ = new MemberHistoryWindow(env_.appFolder, this);
    historyWindow_->setAttribute(Qt::WA_DeleteOnClose);
    historyWindow_->show();
}

void Form1::batchFinished(const std::vector<BatchGroupResult>& results) {
    if (batchWindow_) {
        batchWindow_->close();
    }
    if (life_.closing()) {
        return;
    }
    // The summary goes beside the member details, named after the moment the batch ended.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    local = localTime(now);
    const std::string path =
        joinUnder(joinUnder(env_.appFolder, kDetailsFolder), batchSummaryFileName(local));
    const std::filesystem::path file = pathFromUtf8(path);
    const std::string problem =
        writeProblemText(writeBatchSummary(file, results), file.parent_path());
    if (batchSummaryWindow_) {
        batchSummaryWindow_->close();
    }
    batchSummaryWindow_ = new BatchSummaryWindow(results, path, problem, this);
    batchSummaryWindow_->setAttribute(Qt::WA_DeleteOnClose);
    batchSummaryWindow_->show();
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing is never refused.
    event->accept();
    if (life_.closing()) {
        return;
    }
    SaveGroupList();
    Unload();
}

void Form1::Unload() {
    life_.close();
    pageReaderTimer->setEnabled(false);
    // The run ends here and stops its own clocks, its workbook done before the window goes, so
    // that no file is written after it.
    run_->windowClosed();
    removeStagingFolders(env_.appFolder);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            window->close();
        }
    }
}

std::string Form1::statusText() const {
    return progress_->statusText();
}

bool Form1::filterNumberKey(const QKeyEvent* key) {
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
    return groupIdentification_->numberBoxKeyPress(code) == 0;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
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
                    startRun();
                    return true;
                }
                if (watched == backPicture) {
                    groupIdentification_->backToGroupList();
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
