#pragma once

#include <QGroupBox>
#include <string>
#include <vector>

#include "history/MemberHistory.h"
#include "history/QuietMembers.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QuietMembersModel;

// The history window's "不活跃成员": the members of a group's latest complete run who have gone
// quiet, by two settings, and "保存名单", which writes their numbers as a list file and the list
// as a workbook in "QQ群成员详情(Excel)". It only lists: it removes nobody and asks nothing of the
// service.
class QuietMembersPanel : public QGroupBox {
public:
    QuietMembersPanel(const std::string& appFolder, QWidget* parent);

    QLabel* note = nullptr;             // the run the list goes by, or why there is none
    QSpinBox* silentDays = nullptr;     // days since the last message at least, 180 at first
    QSpinBox* joinedDays = nullptr;     // days since joining at least, 30 at first
    QLabel* count = nullptr;            // how many members the list holds
    QTableView* table = nullptr;        // one row per member listed
    QPushButton* saveButton = nullptr;  // "保存名单"
    QLabel* saved = nullptr;            // where the list was saved, or why it was not

    // Shows the quiet members of the group's latest run; nothing without a group.
    void showGroup(const HistoryGroup* group);
    // The members listed now, the longest silent first.
    const std::vector<const QuietMember*>& listed() const { return listed_; }
    // Where "保存名单" writes, UTF-8: the list file (".txt") or its workbook (".xlsx"); empty
    // when no list is shown.
    std::string savePath(std::string_view extension) const;

protected:
    // Enter in a setting takes its days, and does not press the window's default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void save();

    std::string appFolder_;
    MemberHistory history_;
    std::string groupName_;
    std::string groupNumber_;
    HistoryRun run_;
    bool shown_ = false;
    QuietMembers quiet_;
    std::vector<const QuietMember*> listed_;
    QuietMembersModel* model_ = nullptr;
};
