#pragma once

#include <QWidget>
#include <string>

#include "history/MemberHistory.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Finds one person across every group of the membership history by number, or by part of a card
// or nick: where the member is or was, when first and last seen, when they joined and left, and
// the names they had. Exports what it found as a workbook in "QQ群成员详情(Excel)".
class MemberSearchPanel : public QWidget {
public:
    MemberSearchPanel(const std::string& appFolder, QWidget* parent);

    QLineEdit* searchBox = nullptr;       // the number, card or nick; Enter searches
    QPushButton* searchButton = nullptr;  // "查找"
    QLabel* summary = nullptr;            // what was found, or why nothing was
    QTableWidget* staysTable = nullptr;   // one row per stay of a member in a group
    QPushButton* exportButton = nullptr;  // "导出为工作簿"
    QLabel* note = nullptr;               // where the workbook went, or why not

    void search();
    // Where the stays shown would be exported, UTF-8; empty when none are shown.
    std::string workbookPath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void exportStays();

    std::string appFolder_;
    MemberHistory history_;
    std::string searched_;
    std::vector<MemberStay> shown_;
};
