#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "history/GroupOverview.h"
#include "history/MemberHistory.h"
#include "history/QuietMembers.h"

class Clock;
class QChartView;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

// The history window's "总览": every group of the history in one sortable table, the people of
// all groups counted once, the largest overlaps between two groups with "查看" for their members,
// one chart of every group's members over time, and "生成报告" with the last reports written.
class OverviewPanel : public QWidget {
public:
    // `clock` gives the time the days count back from; without one, the latest run's.
    OverviewPanel(const std::string& appFolder, const Clock* clock, QWidget* parent);

    QLabel* peopleNote = nullptr;              // distinct people, and in how many groups
    QWidget* overlapsArea = nullptr;           // one line per overlap, each with "查看"
    QTableWidget* table = nullptr;             // one row per group
    QChartView* chartView = nullptr;           // every group's members over time
    QPushButton* savePictureButton = nullptr;  // "保存图片"
    QSpinBox* reportDays = nullptr;            // the days the report covers, up to now
    QPushButton* reportButton = nullptr;       // "生成报告"
    QLabel* note = nullptr;                    // where a report or picture went, or why not
    QListWidget* reportsList = nullptr;        // the last reports in the details folder

    // Double-clicking a group's row asks to show its own pages.
    std::function<void(const std::string& groupNumber)> openGroup;

    // Reads the history again.
    void reload();
    // The quiet list's settings the counts go by.
    void setQuietSettings(const QuietSettings& settings);
    const std::vector<GroupRecord>& records() const { return records_; }
    const std::vector<OverviewRow>& rows() const { return rows_; }
    const PeopleFigures& people() const { return people_; }
    // The members of the shown overlap at `index` as a window of their own, which it returns.
    QWidget* showOverlap(std::size_t index);
    // Writes the report of the days asked for; its path, or empty when it failed.
    std::string writeReport();
    std::string picturePath() const;

private:
    std::string now() const;
    void showRows();
    void showOverlaps();
    void drawChart();
    void savePicture();
    void listReports();

    std::string appFolder_;
    const Clock* clock_;
    MemberHistory history_;
    QuietSettings quiet_;
    std::vector<GroupRecord> records_;
    std::vector<OverviewRow> rows_;
    PeopleFigures people_;
    QVBoxLayout* overlapsLayout_ = nullptr;
};
