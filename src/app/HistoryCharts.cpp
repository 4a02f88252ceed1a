#include "app/HistoryCharts.h"
#include "app/WidgetPicture.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "history/HistoryTexts.h"
#include "history/HistoryWorkbooks.h"
#include "platform/FilePath.h"
#include "platform/FileReplace.h"
#include "platform/qt/FieldText.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

namespace {

constexpr const char* kPointHint = "把鼠标移到图上的点或柱上，可以看到那次提取的时间和人数。";

qint64 msecsOf(const ChartPoint& point) {
    return QDateTime::fromString(qs(point.time), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toMSecsSinceEpoch();
}

QChartView* chartView(const char* name, const char* accessibleName, QWidget* parent) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setAccessibleName(qs(accessibleName));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(200);
    return view;
}

void clearChart(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

}  // namespace

HistoryCharts::HistoryCharts(const std::string& appFolder, QWidget* parent)
    : QWidget(parent), appFolder_(appFolder), history_(appFolder) {
    setObjectName("HistoryCharts");
    chartsArea = new QWidget(this);
    chartsArea->setObjectName("HistoryChartsArea");
    membersView = chartView("HistoryMembersChart", "成员人数图", chartsArea);
    changesView = chartView("HistoryChangesChart", "新加入与退出图", chartsArea);
    auto* charts = new QVBoxLayout(chartsArea);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(membersView);
    charts->addWidget(changesView);

    pointNote = new QLabel(qs(kPointHint), this);
    pointNote->setObjectName("HistoryPointNote");
    pointNote->setWordWrap(true);
    savePictureButton = new QPushButton(qs("保存图片(&P)"), this);
    savePictureButton->setObjectName("HistorySavePicture");
    savePictureButton->setAccessibleName(qs("保存图片"));
    saveHistoryButton = new QPushButton(qs("保存全部历史(&A)"), this);
    saveHistoryButton->setObjectName("HistorySaveAll");
    saveHistoryButton->setAccessibleName(qs("保存全部历史"));
    note = new QLabel(this);
    note->setObjectName("HistoryChartsNote");
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(savePictureButton);
    buttons->addWidget(saveHistoryButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartsArea, 1);
    layout->addWidget(pointNote);
    layout->addLayout(buttons);

    connect(savePictureButton, &QPushButton::clicked, this, [this] { savePicture(); });
    connect(saveHistoryButton, &QPushButton::clicked, this, [this] { saveHistory(); });
    draw();
}

void HistoryCharts::showGroup(const std::string& groupNumber, const std::string& groupName) {
    groupNumber_ = groupNumber;
    groupName_ = groupName;
    note->clear();
    chart_ = {};
    pointNote->setText(qs(kPointHint));
    if (!groupNumber.empty()) {
        const Result<std::vector<RunFigures>> figures = history_.runFigures(groupNumber);
        if (figures) {
            chart_ = membershipChart(*figures);
        } else {
            pointNote->setText(qs(historyReadProblem(figures.error())));
        }
    }
    draw();
}

void HistoryCharts::draw() {
    QChart* members = membersView->chart();
    QChart* changes = changesView->chart();
    clearChart(members);
    clearChart(changes);
    members->setTitle(qs("每次提取的成员人数"));
    changes->setTitle(qs("每次提取的新加入与退出人数"));
    const bool any = !chart_.points.empty();
    savePictureButton->setEnabled(any);
    saveHistoryButton->setEnabled(any);
    if (!any) {
        membersView->setAccessibleDescription({});
        changesView->setAccessibleDescription({});
        return;
    }

    auto* line = new QLineSeries;
    line->setName(qs("人数"));
    line->setPointsVisible(true);
    qint64 first = 0;
    qint64 last = 0;
    for (std::size_t i = 0; i < chart_.points.size(); ++i) {
        const qint64 at = msecsOf(chart_.points[i]);
        first = i == 0 ? at : std::min(first, at);
        last = i == 0 ? at : std::max(last, at);
        line->append(static_cast<qreal>(at), chart_.points[i].members);
    }
    members->addSeries(line);
    members->legend()->hide();
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    // A single run, or runs within minutes, still get a day around them.
    constexpr qint64 kHalfDay = 12LL * 3600 * 1000;
    if (last - first < 2 * kHalfDay) {
        first -= kHalfDay;
        last += kHalfDay;
    }
    time->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    time->setTickCount(static_cast<int>(std::clamp<std::size_t>(chart_.points.size(), 2, 6)));
    members->addAxis(time, Qt::AlignBottom);
    line->attachAxis(time);
    auto* count = new QValueAxis;
    count->setRange(chart_.members.low, chart_.members.high);
    count->setTickCount(chart_.members.ticks());
    count->setLabelFormat(QStringLiteral("%d"));
    members->addAxis(count, Qt::AlignLeft);
    line->attachAxis(count);
    connect(line, &QLineSeries::hovered, this, [this](const QPointF& point, bool state) {
        if (!state) {
            return;
        }
        // The run whose time is nearest the pointer.
        std::size_t nearest = 0;
        double distance = -1;
        for (std::size_t i = 0; i < chart_.points.size(); ++i) {
            const double d = std::abs(static_cast<double>(msecsOf(chart_.points[i])) - point.x());
            if (distance < 0 || d < distance) {
                nearest = i;
                distance = d;
            }
        }
        showPoint(nearest);
    });

    auto* joined = new QBarSet(qs("新加入"));
    joined->setColor(QColor(0x2e, 0x9d, 0x4f));
    auto* left = new QBarSet(qs("退出"));
    left->setColor(QColor(0xd1, 0x4b, 0x3c));
    for (const ChartPoint& point : chart_.points) {
        *joined << point.joined;
        *left << point.left;
    }
    auto* bars = new QBarSeries;
    bars->append(joined);
    bars->append(left);
    changes->addSeries(bars);
    // A value axis places the bars of each run at its index, so that only some runs need a
    // label; a category axis would crowd a label under every run.
    auto* runs = new QCategoryAxis;
    runs->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    runs->setRange(-0.5, static_cast<double>(chart_.points.size()) - 0.5);
    for (const std::size_t i : chart_.labelled) {
        QString label = qs(chartDateLabel(chart_.points[i]));
        if (runs->categoriesLabels().contains(label)) {
            label = qs(chart_.points[i].time.substr(0, 16));
        }
        runs->append(label, static_cast<double>(i));
    }
    changes->addAxis(runs, Qt::AlignBottom);
    bars->attachAxis(runs);
    auto* people = new QValueAxis;
    people->setRange(chart_.changes.low, chart_.changes.high);
    people->setTickCount(chart_.changes.ticks());
    people->setLabelFormat(QStringLiteral("%d"));
    changes->addAxis(people, Qt::AlignLeft);
    bars->attachAxis(people);
    changes->legend()->setAlignment(Qt::AlignBottom);
    connect(bars, &QBarSeries::hovered, this, [this](bool status, int index, QBarSet*) {
        if (status && index >= 0) {
            showPoint(static_cast<std::size_t>(index));
        }
    });

    const ChartPoint& latest = chart_.points.back();
    membersView->setAccessibleDescription(
        qs(std::to_string(chart_.points.size()) + "次提取，最近一次：" + latest.text));
    changesView->setAccessibleDescription(membersView->accessibleDescription());
}

void HistoryCharts::showPoint(std::size_t index) {
    if (index >= chart_.points.size()) {
        return;
    }
    const QString text = qs(chart_.points[index].text);
    pointNote->setText(text);
    QToolTip::showText(QCursor::pos(), text, this);
}

std::string HistoryCharts::picturePath() const {
    if (chart_.points.empty()) {
        return {};
    }
    return detailsFilePath(appFolder_, groupChartFileName(groupName_, groupNumber_));
}

std::string HistoryCharts::workbookPath() const {
    if (chart_.points.empty()) {
        return {};
    }
    return detailsFilePath(appFolder_, groupHistoryFileName(groupName_, groupNumber_));
}

void HistoryCharts::savePicture() {
    const std::string path = picturePath();
    if (path.empty()) {
        return;
    }
    note->setText(qs(saveWidgetPicture(*chartsArea, path, fileWithItsFolder(path))));
}

void HistoryCharts::saveHistory() {
    const std::string path = workbookPath();
    if (path.empty()) {
        return;
    }
    const Result<std::vector<RunChanges>> history = history_.groupHistory(groupNumber_);
    if (!history) {
        note->setText(qs(historyReadProblem(history.error())));
        return;
    }
    const std::filesystem::path file = fileWithItsFolder(path);
    const std::string problem =
        writeProblemText(writeGroupHistoryWorkbook(file, *history), file.parent_path());
    note->setText(
        qs(problem.empty() ? "成员历史已保存到：" + path : "成员历史工作簿未能写入：" + problem));
}
