#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "history/MemberHistory.h"

class Clock;
class HistoryCharts;
class OverviewPanel;
class MemberSearchPanel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QuietMembersPanel;

// Tools → "成员历史": the groups of the membership history, each with its runs (time and
// members read). For two runs of a group it shows the changes from the one to the other and
// saves them as a workbook in "QQ群成员详情(Excel)".
class MemberHistoryWindow : public QDialog {
public:
    // `clock` gives the time the overview counts its days back from.
    MemberHistoryWindow(const std::string& appFolder, QWidget* parent,
                        const Clock* clock = nullptr);

    QLabel* note = nullptr;                // what the window shows, or why it shows nothing
    QComboBox* groupBox = nullptr;         // the groups, "name(number)"
    QComboBox* fromBox = nullptr;          // the group's runs, "YYYY-MM-DD HH:MM（N人）"
    QComboBox* toBox = nullptr;            // the same runs
    QLabel* summary = nullptr;             // the counts of the changes shown
    QTableWidget* changesTable = nullptr;  // one row per change
    QPushButton* saveButton = nullptr;     // "保存为工作簿", the default button
    QPushButton* closeButton = nullptr;    // "关闭"

    // The pages under the choices: the changes table, the group's runs as charts, and the search
    // for one member across every group.
    QTabWidget* pages = nullptr;
    // "总览", the first page: every group at a glance.
    OverviewPanel* overview = nullptr;
    HistoryCharts* charts = nullptr;
    MemberSearchPanel* memberSearch = nullptr;
    // "不活跃成员": who has gone quiet in the group's latest run.
    QuietMembersPanel* quietPanel = nullptr;

    // Reads the history again and shows the first group's two latest runs.
    void reload();
    // Shows the group's own pages, from the first, "成员变动".
    void openGroup(const std::string& groupNumber);
    // Where the changes shown would be saved, UTF-8; empty when none are shown.
    std::string workbookPath() const;

private:
    void showGroup();
    void showChanges();
    void saveChanges();
    const HistoryGroup* currentGroup() const;

    std::string appFolder_;
    MemberHistory history_;
    std::vector<HistoryGroup> groups_;
    HistoryComparison shown_;
    HistoryRun shownFrom_;
    HistoryRun shownTo_;
};
