#include "app/BatchWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "page/PageAddress.h"
#include "platform/qt/FieldText.h"
#include "results/WriteProblem.h"
#include "run/BatchExtraction.h"
#include "run/BatchSchedule.h"
#include "run/BatchSettings.h"

namespace {

constexpr int kChooserReads = 6;
constexpr int kChooserRetryMs = 500;
constexpr int kNumberRole = Qt::UserRole;
constexpr int kSectionRole = Qt::UserRole + 1;

// The summary window's column that holds each group's outcome and its reason, the longest text.
constexpr int kOutcomeColumn = 5;
// The outcome column never wraps narrower than this, however wide the other columns are.
constexpr int kNarrowestOutcome = 200;
// The summary window's size at the least, as it opened before it fitted its contents.
constexpr QSize kSmallestSummary(640, 360);

const char* const kNotLoggedIn =
    "你还没有登录！请先在主窗口里登录QQ群成员管理页面，再打开批量提取。";
const char* const kNoGroups = "没有找到QQ群。请在主窗口的页面上打开“选择QQ群”后再试。";

}  // namespace

BatchWindow::BatchWindow(Browser& browser, Clock& clock, Dialogs& dialogs, const WindowLife& life,
                         BatchExtraction& batch, BatchSchedule& schedule, SettingsStore& store,
                         QWidget* parent)
    : QDialog(parent),
      browser_(browser),
      dialogs_(dialogs),
      life_(life),
      batch_(batch),
      schedule_(schedule),
      clock_(clock),
      settings_(store),
      retry_(clock.createTimer(kChooserRetryMs, false, [this] { readGroups(); })) {
    setObjectName("BatchWindow");
    setWindowTitle(qs("批量提取QQ群"));
    note = new QLabel(qs("正在读取页面上的QQ群…"), this);
    note->setObjectName("BatchNote");
    note->setWordWrap(true);
    groups = new QListWidget(this);
    groups->setObjectName("BatchGroups");
    groups->setAccessibleName(qs("QQ群"));
    selectAll = new QPushButton(qs("全选"), this);
    selectNone = new QPushButton(qs("全不选"), this);
    startButton = new QPushButton(qs("开始提取"), this);
    continueButton = new QPushButton(qs("继续"), this);
    continueButton->setObjectName("BatchContinue");
    continueButton->setVisible(false);
    cancelButton = new QPushButton(qs("取消"), this);
    const BatchSettings& settings = settings_.settings();
    repeatBox = new QCheckBox(qs("定时重复：每"), this);
    repeatBox->setObjectName("BatchRepeat");
    repeatBox->setChecked(schedule_.repeating() || settings.repeatHours > 0);
    repeatHours = new QSpinBox(this);
    repeatHours->setObjectName("BatchRepeatHours");
    repeatHours->setAccessibleName(qs("定时重复的间隔（小时）"));
    repeatHours->setRange(BatchSchedule::kFewestHours, BatchSchedule::kMostHours);
    repeatHours->setSuffix(qs(" 小时"));
    repeatHours->setValue(schedule_.repeating()      ? schedule_.hours()
                          : settings.repeatHours > 0 ? settings.repeatHours
                                                     : 24);
    pauseSeconds = new QSpinBox(this);
    pauseSeconds->setObjectName("BatchPause");
    pauseSeconds->setAccessibleName(qs("每两个群之间暂停（秒）"));
    pauseSeconds->setRange(BatchSettings::kShortestPauseSeconds,
                           BatchSettings::kLongestPauseSeconds);
    pauseSeconds->setPrefix(qs("每两个群之间暂停 "));
    pauseSeconds->setSuffix(qs(" 秒"));
    pauseSeconds->setValue(settings.pauseSeconds);
    nextRoundNote = new QLabel(this);
    nextRoundNote->setObjectName("BatchNextRound");
    reportEvery = new QComboBox(this);
    reportEvery->setObjectName("BatchReportEvery");
    reportEvery->setAccessibleName(qs("定时提取后的成员报告"));
    reportEvery->addItems(
        {qs("不写成员报告"), qs("每周第一轮后写成员报告"), qs("每隔几天写成员报告")});
    reportEvery->setCurrentIndex(static_cast<int>(settings.report.every));
    reportDays = new QSpinBox(this);
    reportDays->setObjectName("BatchReportDays");
    reportDays->setAccessibleName(qs("成员报告的间隔（天）"));
    reportDays->setRange(1, 90);
    reportDays->setSuffix(qs(" 天"));
    reportDays->setValue(settings.report.days);
    reportDays->setEnabled(settings.report.every == ReportSchedule::Every::Days);
    showNextRound();
    startButton->setDefault(true);
    startButton->setEnabled(false);
    selectAll->setEnabled(false);
    selectNone->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(selectNone);
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(continueButton);
    buttons->addWidget(cancelButton);
    auto* repeating = new QHBoxLayout;
    repeating->addWidget(repeatBox);
    repeating->addWidget(repeatHours);
    repeating->addStretch();
    repeating->addWidget(pauseSeconds);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(groups);
    layout->addLayout(repeating);
    layout->addWidget(nextRoundNote);
    auto* reporting = new QHBoxLayout;
    reporting->addWidget(reportEvery);
    reporting->addWidget(reportDays);
    reporting->addStretch();
    layout->addLayout(reporting);
    layout->addLayout(buttons);
    resize(420, 460);

    connect(selectAll, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(selectNone, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(startButton, &QPushButton::clicked, this, [this] { startBatch(); });
    connect(continueButton, &QPushButton::clicked, this, [this] { resumeBatch(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelOrClose(); });
    connect(repeatBox, &QCheckBox::toggled, this, [this](bool on) { repeatToggled(on); });
    connect(reportEvery, &QComboBox::currentIndexChanged, this, [this](int index) {
        reportDays->setEnabled(index == static_cast<int>(ReportSchedule::Every::Days));
        changeSettings([&](BatchSettings& kept) {
            kept.report = {static_cast<ReportSchedule::Every>(index), reportDays->value()};
        });
    });
    connect(reportDays, &QSpinBox::valueChanged, this, [this](int days) {
        changeSettings([days](BatchSettings& kept) { kept.report.days = days; });
    });

    if (!showsPickedGroup(browser_.locationUrl())) {
        note->setText(qs(kNotLoggedIn));
        return;
    }
    readsLeft_ = kChooserReads;
    readGroups();
}

BatchWindow::~BatchWindow() = default;

void BatchWindow::readGroups() {
    retry_->setEnabled(false);
    if (reading_ || readsLeft_ <= 0) {
        return;
    }
    reading_ = true;
    --readsLeft_;
    browser_.readGroupChooser([this, closing = life_.token(), alive = QPointer<BatchWindow>(this)](
                                  const std::optional<std::vector<ChooserGroup>>& found) {
        if (*closing || !alive) {
            return;
        }
        reading_ = false;
        if (found && !found->empty()) {
            showGroups(*found);
        } else if (readsLeft_ > 0) {
            retry_->setEnabled(true);
        } else {
            note->setText(qs(kNoGroups));
        }
    });
}

void BatchWindow::showGroups(const std::vector<ChooserGroup>& found) {
    found_ = found;
    const std::vector<std::string> saved = settings_.settings().groups;
    groups->clear();
    std::string section;
    for (const ChooserGroup& group : found_) {
        if (group.section != section && !group.section.empty()) {
            section = group.section;
            auto* heading = new QListWidgetItem(qs(section), groups);
            heading->setFlags(Qt::ItemIsEnabled);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
        }
        const std::optional<GroupRole> role = batch_.roleOf(group);
        std::string text = group.name + "（" + group.number +
                           (role ? "，" + std::string(roleText(*role)) : std::string()) + "）";
        if (schedule_.repeating() && schedule_.leftOut(group.number)) {
            text += "：连续两次被拒绝，定时提取已跳过（重新勾选后再提取）";
        }
        auto* item = new QListWidgetItem(qs(text), groups);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The groups ticked last time stay ticked; the first time, every group is.
        const bool ticked =
            saved.empty() || std::find(saved.begin(), saved.end(), group.number) != saved.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(kNumberRole, qs(group.number));
        item->setData(kSectionRole, qs(group.section));
    }
    showTickedNote();
    connect(groups, &QListWidget::itemChanged, this, [this] {
        if (!batch_.running()) {
            showTickedNote();
        }
    });
    selectAll->setEnabled(true);
    selectNone->setEnabled(true);
    startButton->setEnabled(true);
}

// Says before the user waits how many of the ticked groups the account only joined, which
// today's service gives only to their owners and admins.
void BatchWindow::showTickedNote() {
    std::size_t joined = 0;
    for (const ChooserGroup& group : tickedGroups()) {
        joined += batch_.roleOf(group) == GroupRole::Joined ? 1 : 0;
    }
    std::string text =
        "共" + std::to_string(found_.size()) + "个QQ群。勾选要提取的群，再点“开始提取”。";
    if (joined > 0) {
        text += "勾选的群中有" + std::to_string(joined) +
                "个是本账号只加入的群：现在的服务只让群主和管理员查看群成员，这些群可能会被拒绝；"
                "第一个被拒绝后，其余加入的群就不再提取。";
    }
    note->setText(qs(text));
}

void BatchWindow::tickAll(bool ticked) {
    for (int i = 0; i < groups->count(); ++i) {
        QListWidgetItem* item = groups->item(i);
        if (item->flags() & Qt::ItemIsUserCheckable) {
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

std::vector<ChooserGroup> BatchWindow::tickedGroups() const {
    std::vector<ChooserGroup> ticked;
    for (int i = 0; i < groups->count(); ++i) {
        const QListWidgetItem* item = groups->item(i);
        if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState() != Qt::Checked) {
            continue;
        }
        const std::string number = item->data(kNumberRole).toString().toStdString();
        for (const ChooserGroup& group : found_) {
            if (group.number == number) {
                ticked.push_back(group);
                break;
            }
        }
    }
    return ticked;
}

void BatchWindow::startBatch() {
    if (batch_.running()) {
        dialogs_.beep();
        return;
    }
    std::vector<ChooserGroup> ticked = tickedGroups();
    if (ticked.empty()) {
        note->setText(qs("请至少勾选一个QQ群。"));
        return;
    }
    note->setText(qs("正在批量提取" + std::to_string(ticked.size()) +
                     "个QQ群，进度见主窗口的状态栏。点“取消”可在当前群提取完后停止。"));
    groups->setEnabled(false);
    selectAll->setEnabled(false);
    selectNone->setEnabled(false);
    startButton->setEnabled(false);
    keepSettings();
    batch_.setPauseMs(std::int64_t{pauseSeconds->value()} * 1000);
    if (repeatBox->isChecked()) {
        schedule_.repeat(ticked, repeatHours->value());
    }
    showNextRound();
    batch_.start(std::move(ticked));
}

void BatchWindow::keepSettings() {
    changeSettings([this](BatchSettings& settings) {
        settings.groups.clear();
        for (const ChooserGroup& group : tickedGroups()) {
            settings.groups.push_back(group.number);
        }
        settings.repeatHours = repeatBox->isChecked() ? repeatHours->value() : 0;
        settings.pauseSeconds = pauseSeconds->value();
        settings.report = {static_cast<ReportSchedule::Every>(reportEvery->currentIndex()),
                           reportDays->value()};
    });
}

// Unticking the schedule stops it at once; ticking it takes effect with the next start.
void BatchWindow::repeatToggled(bool on) {
    if (!on && schedule_.repeating()) {
        schedule_.stop();
        changeSettings([](BatchSettings& settings) { settings.repeatHours = 0; });
    }
    showNextRound();
}

void BatchWindow::changeSettings(const std::function<void(BatchSettings&)>& edit) {
    const Result<void> saved = settings_.change(edit);
    // The change holds while the program runs; only the next start would lose it, which one box
    // says well enough.
    if (!saved && !toldNotSaved_) {
        toldNotSaved_ = true;
        dialogs_.message("批量提取设置没有保存：" +
                             fileNotWrittenText(settings_.path(), saved.error()) +
                             "。这次的设置下次启动时不会保留。",
                         "批量提取QQ群");
    }
}

void BatchWindow::showNextRound() {
    const std::optional<std::int64_t> next = schedule_.nextRoundAt();
    if (!next) {
        nextRoundNote->setText(qs("没有定时提取。"));
        return;
    }
    const QDateTime at = QDateTime::currentDateTime().addMSecs(*next - clock_.nowMs());
    nextRoundNote->setText(qs("下一轮定时提取：") + at.toString("yyyy-MM-dd HH:mm") +
                           qs("（程序开着时按时进行）"));
}

void BatchWindow::loginLost() {
    note->setText(
        qs("登录已过期，批量提取已暂停。请在主窗口的页面上重新登录，再点“继续”提取余下的" +
           std::to_string(batch_.groupsLeft()) + "个群；点“取消”结束批量提取并查看汇总。"));
    continueButton->setVisible(true);
    continueButton->setEnabled(true);
    continueButton->setDefault(true);
    continueButton->setFocus();
}

void BatchWindow::resumeBatch() {
    if (!batch_.waitingForLogin()) {
        return;
    }
    continueButton->setEnabled(false);
    note->setText(qs("正在继续批量提取余下的" + std::to_string(batch_.groupsLeft()) +
                     "个QQ群，进度见主窗口的状态栏。点“取消”可在当前群提取完后停止。"));
    batch_.resume();
}

void BatchWindow::cancelOrClose() {
    if (batch_.running()) {
        note->setText(qs("正在停止：当前群的文件写完后结束。"));
        cancelButton->setEnabled(false);
        batch_.cancel();
        return;
    }
    close();
}

void BatchWindow::closeEvent(QCloseEvent* event) {
    retry_->setEnabled(false);
    batch_.cancel();
    event->accept();
}

BatchSummaryWindow::BatchSummaryWindow(const std::vector<BatchGroupResult>& results,
                                       const std::string& savedTo, const std::string& problem,
                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName("BatchSummaryWindow");
    setWindowTitle(qs("批量提取结果"));
    const std::vector<std::string> headings = batchSummaryHeadings();
    table =
        new QTableWidget(static_cast<int>(results.size()), static_cast<int>(headings.size()), this);
    table->setObjectName("BatchSummaryTable");
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList titles;
    for (const std::string& heading : headings) {
        titles << qs(heading);
    }
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->setVisible(false);
    for (int r = 0; r < static_cast<int>(results.size()); ++r) {
        const BatchGroupResult& group = results[static_cast<std::size_t>(r)];
        const std::string cells[] = {
            group.name,
            group.number,
            group.role ? std::string(roleText(*group.role)) : std::string(),
            group.membersShown ? std::to_string(*group.membersShown) : std::string("-"),
            std::to_string(group.membersRead),
            outcomeText(group)};
        for (int c = 0; c < static_cast<int>(std::size(cells)); ++c) {
            table->setItem(r, c, new QTableWidgetItem(qs(cells[c])));
        }
    }
    table->resizeColumnsToContents();
    savedNote = new QLabel(
        qs(problem.empty() ? "汇总已保存到：" + savedTo : "汇总工作簿未能写入：" + problem), this);
    savedNote->setObjectName("BatchSummaryNote");
    savedNote->setWordWrap(true);
    savedNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    okButton = new QPushButton(qs("确定"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(savedNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    layout->addLayout(buttons);
    fitToScreen();
}

// The frame is known only once the window is shown: the first show fits the window again.
void BatchSummaryWindow::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        fitToScreen();
    }
    QDialog::showEvent(event);
}

// Every column as wide as its widest text, and the window as wide and as tall as the table needs,
// within the screen's free area. Where the screen is too narrow for the whole table, the outcome
// column takes the width left over and wraps its text onto more lines, so that no reason is ever
// cut off.
void BatchSummaryWindow::fitToScreen() {
    table->resizeColumnsToContents();
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect area = shownOn->availableGeometry() - frame;
    const QMargins margins = layout()->contentsMargins();
    // Room the table needs beside its columns: its frame, and its vertical scroll bar, which a
    // long list brings in, taking room from the columns.
    const int border = 2 * table->frameWidth();
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const int around = border + scrollBar + margins.left() + margins.right();
    const int room = area.width() - around;
    QHeaderView* header = table->horizontalHeader();
    if (header->length() > room) {
        const int others = header->length() - table->columnWidth(kOutcomeColumn);
        table->setColumnWidth(kOutcomeColumn, std::max(kNarrowestOutcome, room - others));
    }
    table->resizeRowsToContents();
    const int tableHeight =
        border + header->sizeHint().height() + table->verticalHeader()->length();
    const int restHeight = sizeHint().height() - table->sizeHint().height();
    const int width = std::max(header->length() + around, kSmallestSummary.width());
    const int height = std::max(tableHeight + restHeight, kSmallestSummary.height());
    resize(std::min(width, area.width()), std::min(height, area.height()));
}
