#include "app/MemberHistoryWindow.h"
#include "history/HistorySheets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/HistoryCharts.h"
#include "app/MemberSearchPanel.h"
#include "app/OverviewPanel.h"
#include "app/QuietMembersPanel.h"
#include "app/RowTable.h"
#include "history/HistoryTexts.h"
#include "platform/FilePath.h"
#include "platform/qt/FieldText.h"
#include "results/DetailsWorkbook.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

namespace {

constexpr int kRunRole = Qt::UserRole;

// Cuts the time after the minutes, which are its first 16 characters; a shorter time is kept
// whole.
std::string runText(const HistoryRun& run) {
    return run.time.substr(0, 16) + "（" + std::to_string(run.membersRead) + "人）";
}

// The buddy link makes the letter after "&" work: Alt+G on "群(&G)：" moves the focus to the group
// box.
QLabel* captionFor(QWidget* field, const char* caption, QWidget* parent) {
    auto* label = new QLabel(qs(caption), parent);
    label->setBuddy(field);
    return label;
}

}  // namespace

MemberHistoryWindow::MemberHistoryWindow(const std::string& appFolder, QWidget* parent,
                                         const Clock* clock, SettingsStore* settings)
    : QDialog(parent), appFolder_(appFolder), history_(appFolder) {
    setObjectName("MemberHistoryWindow");
    setWindowTitle(qs("成员历史"));

    note = new QLabel(this);
    note->setObjectName("HistoryNote");
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    groupBox = new QComboBox(this);
    groupBox->setObjectName("HistoryGroup");
    groupBox->setAccessibleName(qs("QQ群"));
    fromBox = new QComboBox(this);
    fromBox->setObjectName("HistoryFrom");
    fromBox->setAccessibleName(qs("从哪次提取"));
    toBox = new QComboBox(this);
    toBox->setObjectName("HistoryTo");
    toBox->setAccessibleName(qs("到哪次提取"));
    summary = new QLabel(this);
    summary->setObjectName("HistorySummary");
    summary->setWordWrap(true);

    changesTable = rowTable(changeHeadings(), "HistoryChanges", qs("成员变动"), this);

    saveButton = new QPushButton(qs("保存为工作簿(&S)"), this);
    saveButton->setObjectName("HistorySave");
    saveButton->setDefault(true);
    closeButton = new QPushButton(qs("关闭"), this);
    closeButton->setObjectName("HistoryClose");

    auto* choices = new QGridLayout;
    choices->addWidget(captionFor(groupBox, "群(&G)：", this), 0, 0);
    choices->addWidget(groupBox, 0, 1, 1, 3);
    choices->addWidget(captionFor(fromBox, "从(&F)：", this), 1, 0);
    choices->addWidget(fromBox, 1, 1);
    choices->addWidget(captionFor(toBox, "至(&T)：", this), 1, 2);
    choices->addWidget(toBox, 1, 3);
    choices->setColumnStretch(1, 1);
    choices->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(choices);
    layout->addWidget(summary);
    pages = new QTabWidget(this);
    pages->setObjectName("HistoryPages");
    pages->setAccessibleName(qs("成员历史"));
    pages->addTab(overview = new OverviewPanel(appFolder, clock, this), qs("总览"));
    pages->addTab(changesTable, qs("成员变动"));
    pages->addTab(charts = new HistoryCharts(appFolder, this), qs("图表"));
    pages->addTab(memberSearch = new MemberSearchPanel(appFolder, this), qs("查找成员"));
    pages->addTab(quietPanel = new QuietMembersPanel(appFolder, settings, this), qs("不活跃成员"));
    layout->addWidget(pages);
    layout->addLayout(buttons);
    setTabOrder(groupBox, fromBox);
    setTabOrder(fromBox, toBox);
    setTabOrder(toBox, pages);
    setTabOrder(pages, changesTable);
    setTabOrder(changesTable, saveButton);
    setTabOrder(saveButton, closeButton);
    resize(860, 640);

    connect(groupBox, &QComboBox::currentIndexChanged, this, [this] { showGroup(); });
    connect(fromBox, &QComboBox::currentIndexChanged, this, [this] { showChanges(); });
    connect(toBox, &QComboBox::currentIndexChanged, this, [this] { showChanges(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    overview->openGroup = [this](const std::string& number) { openGroup(number); };
    const auto quietChanged = [this] {
        overview->setQuietSettings(
            {quietPanel->silentDays->value(), quietPanel->joinedDays->value()});
    };
    connect(quietPanel->silentDays, &QSpinBox::valueChanged, this, quietChanged);
    connect(quietPanel->joinedDays, &QSpinBox::valueChanged, this, quietChanged);

    reload();
}

void MemberHistoryWindow::openGroup(const std::string& number) {
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].number == number) {
            groupBox->setCurrentIndex(static_cast<int>(i));
            pages->setCurrentWidget(changesTable);
            return;
        }
    }
}

void MemberHistoryWindow::reload() {
    const Result<std::vector<HistoryGroup>> listing = history_.groups();
    groups_ = listing ? *listing : std::vector<HistoryGroup>();
    {
        const QSignalBlocker quiet(groupBox);
        groupBox->clear();
        for (const HistoryGroup& group : groups_) {
            groupBox->addItem(qs(group.name + "(" + group.number + ")"));
        }
    }
    const bool any = !groups_.empty();
    groupBox->setEnabled(any);
    if (!listing) {
        note->setText(qs(historyReadProblem(listing.error())));
    } else if (!any) {
        note->setText(
            qs("还没有成员历史。每次完整提取一个群，程序都会记下它的成员；"
               "同一个群提取两次以后，就能在这里比较。"));
    } else {
        note->setText(qs("共" + std::to_string(groups_.size()) +
                         "个群有成员历史。选一个群和它的两次提取，查看其间的成员变动。"));
    }
    showGroup();
    overview->reload();
}

// Null when nothing is selected (index -1). The pointer leads into groups_, so it must not be kept
// across a reload, which replaces that list.
const HistoryGroup* MemberHistoryWindow::currentGroup() const {
    const int index = groupBox->currentIndex();
    return index >= 0 && index < static_cast<int>(groups_.size())
               ? &groups_[static_cast<std::size_t>(index)]
               : nullptr;
}

void MemberHistoryWindow::showGroup() {
    const HistoryGroup* group = currentGroup();
    {
        // Without the blocks every clear, addItem and setCurrentIndex below would start a
        // comparison, some with only one box filled.
        const QSignalBlocker quietFrom(fromBox);
        const QSignalBlocker quietTo(toBox);
        fromBox->clear();
        toBox->clear();
        if (group) {
            for (const HistoryRun& run : group->runs) {
                fromBox->addItem(qs(runText(run)), QVariant::fromValue<qlonglong>(run.id));
                toBox->addItem(qs(runText(run)), QVariant::fromValue<qlonglong>(run.id));
            }
            // Preselects the last two runs in the list: with five runs the boxes get 3 and 4. A
            // single run gives 0 in both, and no runs give -1, which selects nothing.
            const int last = static_cast<int>(group->runs.size()) - 1;
            fromBox->setCurrentIndex(last > 0 ? last - 1 : last);
            toBox->setCurrentIndex(last);
        }
    }
    charts->showGroup(group ? group->number : "", group ? group->name : "");
    fromBox->setEnabled(group != nullptr);
    toBox->setEnabled(group != nullptr);
    quietPanel->showGroup(group);
    showChanges();
}

// Clears the old result first, so every way out that makes no comparison leaves an empty table, a
// disabled save button and an empty workbookPath.
void MemberHistoryWindow::showChanges() {
    shown_ = {};
    changesTable->setRowCount(0);
    const HistoryGroup* group = currentGroup();
    const int from = fromBox->currentIndex();
    const int to = toBox->currentIndex();
    if (!group || from < 0 || to < 0) {
        // The order of these tests matters: a group with one run has the same index in both boxes
        // and would otherwise be told to choose two different runs, which it cannot do.
        summary->clear();
    } else if (group->runs.size() < 2) {
        summary->setText(qs("这个群只有一次提取记录；再完整提取一次后就能比较。"));
    } else if (from == to) {
        summary->setText(qs("请选择两次不同的提取。"));
    } else {
        // Copies of the runs, not pointers, so the summary and the file name keep to the runs that
        // were compared.
        shownFrom_ = group->runs[static_cast<std::size_t>(from)];
        shownTo_ = group->runs[static_cast<std::size_t>(to)];
        const Result<HistoryComparison> compared =
            history_.changesBetween(shownFrom_.id, shownTo_.id);
        if (!compared) {
            summary->setText(qs(historyReadProblem(compared.error())));
        } else {
            shown_ = *compared;
            summary->setText(qs("从" + shownFrom_.time.substr(0, 16) + "至" +
                                shownTo_.time.substr(0, 16) + "：" +
                                changeCountsText(shown_.counts)));
        }
    }
    // Saving depends on the comparison's base, not on the number of rows, so a result with a base
    // but no changes can still be saved.
    const bool showing = shown_.base.has_value();
    changesTable->setRowCount(static_cast<int>(shown_.changes.size()));
    for (int r = 0; r < changesTable->rowCount(); ++r) {
        // The cells must come in the order of changeHeadings, which gave the table its columns.
        const std::vector<std::string> cells =
            changeCells(shown_.changes[static_cast<std::size_t>(r)]);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            changesTable->setItem(r, c,
                                  new QTableWidgetItem(qs(cells[static_cast<std::size_t>(c)])));
        }
    }
    changesTable->resizeColumnsToContents();
    // Gives screen readers the summary as the description of the table, so it is set after the
    // summary text is final.
    changesTable->setAccessibleDescription(summary->text());
    saveButton->setEnabled(showing);
}

std::string MemberHistoryWindow::workbookPath() const {
    const HistoryGroup* group = currentGroup();
    if (!shown_.base || !group) {
        return {};
    }
    return detailsFilePath(appFolder_, membershipChangesFileName(group->name, group->number,
                                                                 shownFrom_.time, shownTo_.time));
}

void MemberHistoryWindow::saveChanges() {
    const std::string path = workbookPath();
    if (path.empty()) {
        return;
    }
    const std::filesystem::path file = fileWithItsFolder(path);
    const std::string problem =
        writeProblemText(writeChangesWorkbook(file, shown_.changes), file.parent_path());
    note->setText(
        qs(problem.empty() ? "成员变动已保存到：" + path : "成员变动工作簿未能写入：" + problem));
}
