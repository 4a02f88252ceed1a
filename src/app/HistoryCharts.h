#pragma once

#include <QWidget>
#include <string>

#include "history/HistoryFigures.h"
#include "history/MemberHistory.h"

class QLabel;
class QPushButton;
class QChartView;

// The runs of one group of the membership history as two charts: the members read at each run
// over time, and each run's joins and leaves as bars. Hovering a run shows its time and
// figures. Saves the charts as a picture and the group's whole history as a workbook, both in
// "QQ群成员详情(Excel)".
class HistoryCharts : public QWidget {
public:
    HistoryCharts(const std::string& appFolder, QWidget* parent);

    QWidget* chartsArea = nullptr;             // both charts, as the picture holds them
    QChartView* membersView = nullptr;         // "成员人数", a line over the runs' times
    QChartView* changesView = nullptr;         // "新加入与退出", two bars per run
    QLabel* pointNote = nullptr;               // the run the pointer is on, or how to see one
    QPushButton* savePictureButton = nullptr;  // "保存图片"
    QPushButton* saveHistoryButton = nullptr;  // "保存全部历史"
    QLabel* note = nullptr;                    // where a picture or workbook went, or why not

    // Reads the group's runs from the history and draws them; an empty number draws nothing.
    void showGroup(const std::string& groupNumber, const std::string& groupName);
    const MembershipChart& shown() const { return chart_; }
    // Shows the figures of the shown run at `index`, as hovering it does.
    void showPoint(std::size_t index);

    // Where the picture and the workbook of the group shown go, UTF-8; empty when none is shown.
    std::string picturePath() const;
    std::string workbookPath() const;

private:
    void draw();
    void savePicture();
    void saveHistory();

    std::string appFolder_;
    MemberHistory history_;
    std::string groupNumber_;
    std::string groupName_;
    MembershipChart chart_;
};
