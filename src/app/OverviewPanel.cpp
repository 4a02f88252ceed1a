#include "app/OverviewPanel.h"
#include "app/WidgetPicture.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "app/RowTable.h"
#include "history/GroupRecords.h"
#include "history/HistoryFigures.h"
#include "history/HistoryTexts.h"
#include "history/ReportWriting.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/LocalTime.h"
#include "platform/Timer.h"
#include "platform/qt/FieldText.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

namespace {

constexpr int kSortRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr const char* kPictureName = "成员总览.png";

// A cell that sorts by its key, a number where the column holds numbers, so that "+12" comes
// after "+3" and an empty change sorts first.
class SortedItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant a = data(kSortRole);
        const QVariant b = other.data(kSortRole);
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            return a.toLongLong() < b.toLongLong();
        }
        return QTableWidgetItem::operator<(other);
    }
};

qint64 sortKey(const std::string& text) {
    if (text.empty()) {
        return std::numeric_limits<qint64>::min();
    }
    bool isNumber = false;
    const qint64 value = qs(text).toLongLong(&isNumber);
    return isNumber ? value : std::numeric_limits<qint64>::min();
}

// A run's local time, "YYYY-MM-DD HH:MM:SS", on the chart's axis; parsing it by a format string
// took most of the chart's time.
qint64 msSinceEpoch(std::string_view time) {
    const auto number = [time](std::size_t at, std::size_t length) {
        int value = 0;
        if (at + length <= time.size()) {
            std::from_chars(time.data() + at, time.data() + at + length, value);
        }
        return value;
    };
    return QDateTime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                     QTime(number(11, 2), number(14, 2), number(17, 2)))
        .toMSecsSinceEpoch();
}

}  // namespace

OverviewPanel::OverviewPanel(const std::string& appFolder, const Clock* clock, QWidget* parent)
    : QWidget(parent), appFolder_(appFolder), clock_(clock), history_(appFolder) {
    setObjectName("HistoryOverview");
    setAccessibleName(qs("总览"));
    peopleNote = new QLabel(this);
    peopleNote->setObjectName("OverviewPeople");
    peopleNote->setAccessibleName(qs("去重后的成员"));
    peopleNote->setWordWrap(true);
    overlapsArea = new QWidget(this);
    overlapsArea->setObjectName("OverviewOverlaps");
    overlapsArea->setAccessibleName(qs("共同成员最多的两个群"));
    overlapsLayout_ = new QVBoxLayout(overlapsArea);
    overlapsLayout_->setContentsMargins(0, 0, 0, 0);

    table = rowTable(overviewHeadings(), "OverviewTable", qs("各群总览"), this);
    table->setSortingEnabled(true);

    chartView = new QChartView(new QChart, this);
    chartView->setObjectName("OverviewChart");
    chartView->setAccessibleName(qs("各群人数"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(200);
    chartView->chart()->setAnimationOptions(QChart::NoAnimation);
    savePictureButton = new QPushButton(qs("保存图片"), this);
    savePictureButton->setObjectName("OverviewSavePicture");
    savePictureButton->setAccessibleName(qs("保存图片"));

    reportDays = new QSpinBox(this);
    reportDays->setObjectName("OverviewReportDays");
    reportDays->setAccessibleName(qs("报告的天数"));
    reportDays->setRange(1, 366);
    reportDays->setValue(7);
    reportDays->setSuffix(qs(" 天"));
    reportButton = new QPushButton(qs("生成报告(&R)"), this);
    reportButton->setObjectName("OverviewReport");
    reportButton->setAccessibleName(qs("生成报告"));
    note = new QLabel(this);
    note->setObjectName("OverviewNote");
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    reportsList = new QListWidget(this);
    reportsList->setObjectName("OverviewReports");
    reportsList->setAccessibleName(qs("最近的成员报告"));
    reportsList->setMaximumHeight(80);

    auto* reportRow = new QHBoxLayout;
    auto* daysCaption = new QLabel(qs("最近"), this);
    daysCaption->setBuddy(reportDays);
    reportRow->addWidget(daysCaption);
    reportRow->addWidget(reportDays);
    reportRow->addWidget(reportButton);
    reportRow->addStretch();
    reportRow->addWidget(savePictureButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(peopleNote);
    layout->addWidget(overlapsArea);
    layout->addWidget(table, 2);
    layout->addWidget(chartView, 2);
    layout->addLayout(reportRow);
    layout->addWidget(note);
    auto* reportsCaption = new QLabel(qs("最近的报告："), this);
    reportsCaption->setBuddy(reportsList);
    layout->addWidget(reportsCaption);
    layout->addWidget(reportsList);

    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* item = table->item(row, 0);
        if (item && openGroup) {
            openGroup(item->data(kGroupRole).toString().toStdString());
        }
    });
    connect(reportButton, &QPushButton::clicked, this, [this] { writeReport(); });
    connect(savePictureButton, &QPushButton::clicked, this, [this] { savePicture(); });
}

std::string OverviewPanel::now() const {
    if (clock_) {
        return historyTimeText(localTime(clock_->wallTime()));
    }
    std::string latest;
    for (const GroupRecord& record : records_) {
        if (!record.runs.empty()) {
            latest = std::max(latest, record.runs.back().run.time);
        }
    }
    return latest;
}

void OverviewPanel::reload() {
    Result<std::vector<GroupRecord>> read = readGroupRecords(history_);
    records_ = read ? std::move(read.value()) : std::vector<GroupRecord>();
    people_ = peopleAcross(records_);
    if (!read) {
        peopleNote->setText(qs(historyReadProblem(read.error())));
    } else if (records_.empty()) {
        peopleNote->setText(qs("还没有成员历史。完整提取过群以后，这里列出每个群的概况。"));
    } else {
        peopleNote->setText(qs(std::to_string(records_.size()) + "个群。" + peopleText(people_)));
    }
    showRows();
    showOverlaps();
    drawChart();
    listReports();
}

void OverviewPanel::setQuietSettings(const QuietSettings& settings) {
    if (settings == quiet_) {
        return;
    }
    quiet_ = settings;
    showRows();
}

void OverviewPanel::showRows() {
    rows_ = overviewRows(records_, now(), quiet_);
    const std::vector<std::size_t> numbers = overviewNumberColumns();
    table->setSortingEnabled(false);
    table->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const OverviewRow& row = rows_[static_cast<std::size_t>(r)];
        const std::vector<std::string> cells = overviewCells(row);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto* item = new SortedItem(qs(cells[c]));
            if (std::find(numbers.begin(), numbers.end(), c) != numbers.end()) {
                item->setData(kSortRole, QVariant::fromValue<qlonglong>(sortKey(cells[c])));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (c == 0) {
                item->setData(kGroupRole, qs(row.number));
            }
            table->setItem(r, static_cast<int>(c), item);
        }
    }
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
}

void OverviewPanel::showOverlaps() {
    while (QLayoutItem* item = overlapsLayout_->takeAt(0)) {
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* inner = line->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < people_.largest.size(); ++i) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(qs(overlapText(people_.largest[i], records_)), overlapsArea);
        label->setObjectName(QStringLiteral("OverviewOverlap%1").arg(i + 1));
        auto* show = new QPushButton(qs("查看"), overlapsArea);
        show->setObjectName(QStringLiteral("OverviewShowOverlap%1").arg(i + 1));
        show->setAccessibleName(qs("查看" + overlapText(people_.largest[i], records_)));
        connect(show, &QPushButton::clicked, this, [this, i] { showOverlap(i); });
        line->addWidget(label);
        line->addWidget(show);
        line->addStretch();
        overlapsLayout_->addLayout(line);
    }
}

QWidget* OverviewPanel::showOverlap(std::size_t index) {
    if (index >= people_.largest.size()) {
        return nullptr;
    }
    const GroupOverlap& overlap = people_.largest[index];
    const GroupRecord& first = records_[overlap.first];
    const GroupRecord& second = records_[overlap.second];
    // Only these two groups' members are read, and only now: the overview holds their numbers.
    // Where they cannot be read, the window lists the numbers alone and says why.
    std::optional<Error> unread;
    const auto latestMembers = [this, &unread](const GroupRecord& group) {
        if (group.runs.empty()) {
            return MemberSnapshot();
        }
        Result<MemberSnapshot> members = history_.membersOf(group.runs.back().run.id);
        if (!members) {
            if (!unread) {
                unread = members.error();
            }
            return MemberSnapshot();
        }
        return std::move(members.value());
    };
    const MemberSnapshot firstMembers = latestMembers(first);
    const MemberSnapshot secondMembers = latestMembers(second);
    std::unordered_map<std::string_view, const SnapshotMember*> inSecond;
    for (const SnapshotMember& member : secondMembers) {
        inSecond.emplace(member.number, &member);
    }
    auto* window = new QDialog(this);
    window->setObjectName("OverlapWindow");
    window->setWindowTitle(qs("共同成员"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* shared = rowTable({"QQ号", first.name + "的群名片", first.name + "的昵称",
                             second.name + "的群名片", second.name + "的昵称"},
                            "OverlapTable", qs(overlapText(overlap, records_)), window);
    shared->setRowCount(static_cast<int>(overlap.numbers.size()));
    std::unordered_map<std::string_view, const SnapshotMember*> inFirst;
    for (const SnapshotMember& member : firstMembers) {
        inFirst.emplace(member.number, &member);
    }
    for (int r = 0; r < shared->rowCount(); ++r) {
        const std::string& number = overlap.numbers[static_cast<std::size_t>(r)];
        const SnapshotMember* a = inFirst[number];
        const SnapshotMember* b = inSecond[number];
        const std::string cells[] = {number, a ? a->card : "", a ? a->nick : "", b ? b->card : "",
                                     b ? b->nick : ""};
        for (int c = 0; c < 5; ++c) {
            shared->setItem(r, c, new QTableWidgetItem(qs(cells[c])));
        }
    }
    shared->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    buttons->setObjectName("OverlapButtons");
    connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    auto* layout = new QVBoxLayout(window);
    auto* caption = new QLabel(qs(overlapText(overlap, records_)), window);
    caption->setBuddy(shared);
    layout->addWidget(caption);
    if (unread) {
        auto* unreadNote =
            new QLabel(qs(historyReadProblem(*unread) + "，这里只列出QQ号。"), window);
        unreadNote->setObjectName("OverlapNote");
        unreadNote->setWordWrap(true);
        unreadNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(unreadNote);
    }
    layout->addWidget(shared);
    layout->addWidget(buttons);
    window->resize(640, 480);
    window->show();
    return window;
}

void OverviewPanel::drawChart() {
    QChart* chart = chartView->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(qs("各群人数"));
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    int low = std::numeric_limits<int>::max();
    int high = 0;
    std::vector<QLineSeries*> lines;
    for (const GroupRecord& record : records_) {
        auto* line = new QLineSeries;
        line->setName(qs(record.name));
        for (const RunFigures& run : record.runs) {
            const qint64 at = msSinceEpoch(run.run.time);
            first = std::min(first, at);
            last = std::max(last, at);
            low = std::min(low, run.run.membersRead);
            high = std::max(high, run.run.membersRead);
            line->append(static_cast<qreal>(at), run.run.membersRead);
        }
        chart->addSeries(line);
        lines.push_back(line);
    }
    savePictureButton->setEnabled(!lines.empty());
    if (lines.empty()) {
        chartView->setAccessibleDescription({});
        return;
    }
    // A single run, or runs within minutes, still get a day around them.
    constexpr qint64 kHalfDay = 12LL * 3600 * 1000;
    if (last - first < 2 * kHalfDay) {
        first -= kHalfDay;
        last += kHalfDay;
    }
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    time->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    time->setTickCount(5);
    chart->addAxis(time, Qt::AlignBottom);
    const AxisRange range = roundAxis(low, high);
    auto* count = new QValueAxis;
    count->setRange(range.low, range.high);
    count->setTickCount(range.ticks());
    count->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(count, Qt::AlignLeft);
    for (QLineSeries* line : lines) {
        line->attachAxis(time);
        line->attachAxis(count);
    }
    // The legend names a dozen groups at most; more would hide the lines.
    chart->legend()->setVisible(lines.size() <= 12);
    chartView->setAccessibleDescription(
        qs(std::to_string(lines.size()) + "个群的人数，从最早一次提取到最近一次。"));
}

std::string OverviewPanel::picturePath() const {
    return records_.empty() ? std::string() : detailsFilePath(appFolder_, kPictureName);
}

void OverviewPanel::savePicture() {
    const std::string path = picturePath();
    if (path.empty()) {
        return;
    }
    note->setText(qs(saveWidgetPicture(*chartView, path, fileWithItsFolder(path))));
}

std::string OverviewPanel::writeReport() {
    const std::string to = now();
    if (to.empty()) {
        note->setText(qs("还没有成员历史，没有可报告的内容。"));
        return {};
    }
    const ReportSpan span{daysBefore(to, reportDays->value()), to};
    const Result<WrittenReport> written = writeReportFor(appFolder_, span, quiet_);
    if (!written) {
        const std::string folder = joinUnder(appFolder_, kDetailsFolder);
        const std::string problem = historyErrorOf(written.error())
                                        ? historyReadProblem(written.error())
                                        : writeProblemText(written.error(), pathFromUtf8(folder));
        note->setText(qs("成员报告未能写入：" + problem));
        return {};
    }
    note->setText(qs(written->summary + "已保存到：" + written->path));
    listReports();
    return written->path;
}

void OverviewPanel::listReports() {
    reportsList->clear();
    for (const std::string& name :
         latestReports(pathFromUtf8(joinUnder(appFolder_, kDetailsFolder)))) {
        reportsList->addItem(qs(name));
    }
}
