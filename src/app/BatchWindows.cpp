#include "app/BatchWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "platform/qt/FieldText.h"
#include "run/BatchController.h"
#include "run/BatchForm.h"
#include "run/BatchSchedule.h"
#include "run/BatchSettings.h"

namespace {

constexpr int kNumberRole = Qt::UserRole;

// The summary window's column that holds each group's outcome and its reason, the longest text.
constexpr int kOutcomeColumn = 5;
// The outcome column never wraps narrower than this, however wide the other columns are.
constexpr int kNarrowestOutcome = 200;
// The summary window's size at the least, as it opened before it fitted its contents.
constexpr QSize kSmallestSummary(640, 360);

}  // namespace

BatchWindow::BatchWindow(Browser& browser, Clock& clock, Dialogs& dialogs, const WindowLife& life,
                         BatchController& control, std::string appFolder, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      form_(std::make_unique<BatchForm>(
          browser, clock, life, control, std::move(appFolder),
          BatchForm::Events{
              .showNote = [this](const std::string& text) { note->setText(qs(text)); },
              .groupsFound = [this] { showGroups(); },
          })) {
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
    const BatchForm::Choices choices = form_->openingChoices();
    repeatBox = new QCheckBox(qs("定时重复：每"), this);
    repeatBox->setObjectName("BatchRepeat");
    repeatBox->setChecked(choices.repeat);
    repeatHours = new QSpinBox(this);
    repeatHours->setObjectName("BatchRepeatHours");
    repeatHours->setAccessibleName(qs("定时重复的间隔（小时）"));
    repeatHours->setRange(BatchSchedule::kFewestHours, BatchSchedule::kMostHours);
    repeatHours->setSuffix(qs(" 小时"));
    repeatHours->setValue(choices.repeatHours);
    pauseSeconds = new QSpinBox(this);
    pauseSeconds->setObjectName("BatchPause");
    pauseSeconds->setAccessibleName(qs("每两个群之间暂停（秒）"));
    pauseSeconds->setRange(BatchSettings::kShortestPauseSeconds,
                           BatchSettings::kLongestPauseSeconds);
    pauseSeconds->setPrefix(qs("每两个群之间暂停 "));
    pauseSeconds->setSuffix(qs(" 秒"));
    pauseSeconds->setValue(choices.pauseSeconds);
    nextRoundNote = new QLabel(this);
    nextRoundNote->setObjectName("BatchNextRound");
    reportEvery = new QComboBox(this);
    reportEvery->setObjectName("BatchReportEvery");
    reportEvery->setAccessibleName(qs("定时提取后的成员报告"));
    reportEvery->addItems(
        {qs("不写成员报告"), qs("每周第一轮后写成员报告"), qs("每隔几天写成员报告")});
    reportEvery->setCurrentIndex(static_cast<int>(choices.report.every));
    reportDays = new QSpinBox(this);
    reportDays->setObjectName("BatchReportDays");
    reportDays->setAccessibleName(qs("成员报告的间隔（天）"));
    reportDays->setRange(BatchForm::kFewestReportDays, BatchForm::kMostReportDays);
    reportDays->setSuffix(qs(" 天"));
    reportDays->setValue(choices.report.days);
    reportDays->setEnabled(choices.report.every == ReportSchedule::Every::Days);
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
        reportChosen();
    });
    connect(reportDays, &QSpinBox::valueChanged, this, [this] { reportChosen(); });

    form_->begin();
}

BatchWindow::~BatchWindow() = default;

void BatchWindow::showGroups() {
    groups->clear();
    for (const BatchForm::Entry& entry : form_->entries()) {
        auto* item = new QListWidgetItem(qs(entry.text), groups);
        if (entry.heading) {
            item->setFlags(Qt::ItemIsEnabled);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            continue;
        }
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(kNumberRole, qs(entry.number));
    }
    connect(groups, &QListWidget::itemChanged, this,
            [this] { form_->ticksChanged(tickedNumbers()); });
    selectAll->setEnabled(true);
    selectNone->setEnabled(true);
    startButton->setEnabled(true);
}

void BatchWindow::tickAll(bool ticked) {
    for (int i = 0; i < groups->count(); ++i) {
        QListWidgetItem* item = groups->item(i);
        if (item->flags() & Qt::ItemIsUserCheckable) {
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

std::vector<std::string> BatchWindow::tickedNumbers() const {
    std::vector<std::string> ticked;
    for (int i = 0; i < groups->count(); ++i) {
        const QListWidgetItem* item = groups->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked) {
            ticked.push_back(item->data(kNumberRole).toString().toStdString());
        }
    }
    return ticked;
}

std::vector<ChooserGroup> BatchWindow::tickedGroups() const {
    return form_->groupsOf(tickedNumbers());
}

void BatchWindow::startBatch() {
    const BatchForm::Choices choices{
        .repeat = repeatBox->isChecked(),
        .repeatHours = repeatHours->value(),
        .pauseSeconds = pauseSeconds->value(),
        .report = {static_cast<ReportSchedule::Every>(reportEvery->currentIndex()),
                   reportDays->value()},
    };
    switch (form_->start(tickedNumbers(), choices)) {
        case BatchForm::Start::Busy:
            dialogs_.beep();
            return;
        case BatchForm::Start::NothingTicked:
            return;
        case BatchForm::Start::Started:
            break;
    }
    groups->setEnabled(false);
    selectAll->setEnabled(false);
    selectNone->setEnabled(false);
    startButton->setEnabled(false);
    showNextRound();
}

void BatchWindow::reportChosen() {
    form_->reportChosen(
        {static_cast<ReportSchedule::Every>(reportEvery->currentIndex()), reportDays->value()});
}

void BatchWindow::repeatToggled(bool on) {
    form_->repeatChosen(on);
    showNextRound();
}

void BatchWindow::showNextRound() {
    nextRoundNote->setText(qs(form_->nextRoundText()));
}

void BatchWindow::loginLost() {
    note->setText(qs(form_->loginLostNote()));
    continueButton->setVisible(true);
    continueButton->setEnabled(true);
    continueButton->setDefault(true);
    continueButton->setFocus();
}

void BatchWindow::resumeBatch() {
    if (!form_->waitingForLogin()) {
        return;
    }
    // The button goes before the batch goes on, which may hold again at once.
    continueButton->setEnabled(false);
    form_->resume();
}

void BatchWindow::cancelOrClose() {
    if (!form_->batchGoing()) {
        close();
        return;
    }
    cancelButton->setEnabled(false);
    form_->cancel();
}

void BatchWindow::closeEvent(QCloseEvent* event) {
    form_->closed();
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
