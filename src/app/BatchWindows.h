#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "page/Browser.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "results/BatchSummary.h"

class BatchController;
class BatchForm;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QListWidget;
class QPushButton;
class QTableWidget;

// "批量提取QQ群": the account's groups as the page's own group chooser lists them, each with a
// tick box, and the command that extracts the ticked ones one after another, paced, and if the
// user wishes again every N hours. The ticked groups, the schedule and the pause are kept for the
// next start. Without a login, or with no group found, it says so and offers nothing to start.
// Closing it during a batch ends the batch after the current group; a schedule goes on. What it
// decides is its BatchForm's, which it shows.
class BatchWindow : public QDialog {
public:
    BatchWindow(Browser& browser, Clock& clock, Dialogs& dialogs, const WindowLife& life,
                BatchController& control, std::string appFolder, QWidget* parent);
    ~BatchWindow() override;

    QLabel* note = nullptr;                 // what the window is doing, or why nothing can start
    QListWidget* groups = nullptr;          // the groups, ticked at first
    QPushButton* selectAll = nullptr;       // "全选"
    QPushButton* selectNone = nullptr;      // "全不选"
    QPushButton* startButton = nullptr;     // "开始提取", the default button
    QPushButton* continueButton = nullptr;  // "继续", once a lost login has held the batch
    QPushButton* cancelButton = nullptr;    // "取消"
    QCheckBox* repeatBox = nullptr;         // "定时重复：每 N 小时"
    QSpinBox* repeatHours = nullptr;        // N, 1 to 168
    QSpinBox* pauseSeconds = nullptr;       // the pause between two groups, at least 2 s
    QLabel* nextRoundNote = nullptr;        // when the next round of a schedule is due
    QComboBox* reportEvery = nullptr;       // the member report after the scheduled rounds
    QSpinBox* reportDays = nullptr;         // "every N days", 1 to 90

    // The ticked groups, in the chooser's order.
    std::vector<ChooserGroup> tickedGroups() const;
    // The batch waits for the user to log in again on the page and go on.
    void loginLost();
    // Shows when the schedule's next round is due, or that there is no schedule.
    void showNextRound();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showGroups();
    void tickAll(bool ticked);
    std::vector<std::string> tickedNumbers() const;
    void startBatch();
    void cancelOrClose();
    void resumeBatch();
    void repeatToggled(bool on);
    void reportChosen();

    Dialogs& dialogs_;
    std::unique_ptr<BatchForm> form_;
};

// "批量提取结果": one line per ticked group with its name, number, the members the page showed,
// the members read and the outcome, and where the same table was saved as a workbook.
class BatchSummaryWindow : public QDialog {
public:
    BatchSummaryWindow(const std::vector<BatchGroupResult>& results, const std::string& savedTo,
                       const std::string& problem, QWidget* parent);

    QTableWidget* table = nullptr;
    QLabel* savedNote = nullptr;
    QPushButton* okButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fits the window to its table, within the screen less the window's frame.
    void fitToScreen();

    bool shown_ = false;
};
