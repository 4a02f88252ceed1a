#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "Settings.h"
#include "members/GroupRoles.h"
#include "page/Browser.h"
#include "platform/Dialogs.h"
#include "platform/FilePicker.h"
#include "platform/Launcher.h"
#include "platform/SystemFacts.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "program/CaptionLayout.h"
#include "results/BatchSummary.h"
#include "run/PickedGroup.h"
#include "run/RunNotices.h"
#include "run/Shutdown.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QStatusBar;
class GroupReader;
class PageRest;
class ProgressView;
class ExtractionRun;
class RunRecords;
class CardSheetUpkeep;
struct RunMessage;
class BoxQueue;
struct RunReport;
class BatchExtraction;
class BatchSchedule;
class BatchController;
class SettingsStore;
struct BatchEnding;
class QSystemTrayIcon;
class SavedGroupList;
class TrayNotes;
struct TrayMessage;
class BatchWindow;
class BatchSummaryWindow;
class MemberHistoryWindow;
class CommandGate;
class FileMenuCommands;
class ToolsMenuCommands;
class HelpCommands;
class PageUnreachablePanel;

// What the main window needs of the world outside it.
struct MainWindowEnvironment {
    Browser& browser;
    QWidget* browserView = nullptr;  // the browser's widget; tests have none
    Dialogs& dialogs;
    FilePicker& filePicker;
    Launcher& launcher;
    SystemFacts& systemFacts;
    Clock& clock;
    std::string appFolder;      // where the results, the group list and the staging folders go
    std::string programFolder;  // the folder that holds the program and its help document
    std::function<std::string()> systemVersion;
    std::string memberPageUrl = std::string(kMemberPageUrl);
};

// The main window. It owns the controls, their layout, the menus and the timers, and wires
// each event to the part of the core it belongs to, whose values it shows: the group list in its
// boxes, the captions where the core puts them, the tray's messages, and shutdown when it closes.
// Controls are named by role; each keeps the name of the window design as its objectName, by
// which tests and screen readers find it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(MainWindowEnvironment environment);
    ~MainWindow() override;

    // The lists of the boxes over the page, as Wodequn.txt keeps them.
    const SavedGroupList& groupList() const { return *groupList_; }

    GroupReader& groupReader() { return *groupReader_; }
    // Lets the page rest while the window is in the tray and nothing needs the page.
    PageRest& pageRest() { return *pageRest_; }
    ExtractionRun& run() { return *run_; }
    BatchExtraction& batch();
    // The batch that comes round again every so many hours while the program is open.
    BatchSchedule& batchSchedule();
    // The batch's control: its start, its end and summary, and the command line's batch.
    BatchController& batchControl() { return *batchControl_; }
    // The batch window and the summary of the last batch, while they are open.
    BatchWindow* batchWindow() const;
    BatchSummaryWindow* batchSummaryWindow() const;
    // The start command: the start picture, or Enter in the number box. During a batch it only
    // beeps.
    void startCommand();
    // The command line's batch (`orvanta --batch`), run by this window's batch without a window
    // of its own: `groups` as asked, or the groups ticked last; its lines go to `print`, and
    // `done` gets the exit code. False, with nothing done, while a run or a batch goes.
    bool runBatchCommand(std::vector<std::string> groups,
                         std::function<void(const std::string&)> print,
                         std::function<void(int)> done);
    // A logout or a `kill`: the window closes as its close box closes it, but says what it
    // cannot save on standard error rather than in a box that nobody may be there to close.
    void closeOnExitSignal();
    // Tools → 批量提取QQ群.
    void openBatchWindow();
    // Tools → 成员历史, and that window while it is open.
    void openHistoryWindow();
    MemberHistoryWindow* historyWindow() const;
    CommandGate& commandGate() { return *commandGate_; }
    FileMenuCommands& fileMenu() { return *fileMenu_; }
    ToolsMenuCommands& toolsMenu() { return *toolsMenu_; }
    HelpCommands& helpCommands() { return *helpCommands_; }
    // The bar and the status panel, which show the progress the run and the group reader give.
    ProgressView& progress() { return *progress_; }
    std::string statusText() const;
    // The card folder's sheets, kept up to date while a run waits for its group's page.
    CardSheetUpkeep& cardSheets() { return *cardSheets_; }

    QWidget* browserView = nullptr;  // the embedded browser showing the QQ pages
    // Over the browser while the member page cannot be reached, with a button to try again.
    PageUnreachablePanel* unreachablePanel = nullptr;
    QLabel* backPicture = nullptr;         // back picture: returns the browser to group selection
    QLabel* groupNameCaption = nullptr;    // caption "群名称：" of groupNameBox
    QComboBox* groupNameBox = nullptr;     // group name, as the page shows it
    QLabel* groupNumberMark = nullptr;     // red "*" before the group-number caption
    QLabel* groupNumberCaption = nullptr;  // caption "群号码：" of groupNumberBox
    QComboBox* groupNumberBox = nullptr;   // group number, with the history of numbers as its list
    QLabel* groupRoleLabel = nullptr;      // the account's role in the shown group
    QLabel* startPicture = nullptr;        // start picture: starts a run
    QLabel* memberCountMark = nullptr;     // red "*" before the member-count caption (hidden)
    QLabel* memberCountCaption = nullptr;  // caption of memberCountBox (hidden)
    QComboBox* memberCountBox = nullptr;   // member count of the picked group (hidden)
    QLineEdit* versionNameBox = nullptr;  // the system's version name, which picks the scan variant
    QProgressBar* progressBar = nullptr;  // run progress, laid over the status bar
    QStatusBar* runStatusBar = nullptr;   // run status in its first panel
    QLabel* runStatusPanel = nullptr;     // that first panel
    QLabel* batchStatusPanel = nullptr;   // the group a batch is at (shown during a batch)
    QLabel* startPictureNormal = nullptr;  // normal look of the start picture (hidden)
    QLabel* startPictureHover = nullptr;   // hover look of the start picture (hidden)

    QAction* action(const char* name) const;
    QMenu* menu(const char* name) const;

    // Twips are the unit of the window design; 1440 make an inch.
    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createSubsystems();
    void tellPageRestWhetherSeen();
    void connectMenus();
    void placeControls();
    void startUp();
    void placeProgressBar();
    void layOutStatusBar();
    void showBatchStatus(const std::string& text);
    void batchOver();
    void showBatchSummary(const BatchEnding& ending);
    void batchLoginLost();
    void showTrayMessage(const TrayMessage& message);
    void closeOtherWindows();
    void startRunNow();
    CaptionLayout::Tops captionTops() const;
    void placeCaptions(const CaptionLayout::Tops& tops);
    void showGroupList();
    bool filterNumberKey(const QKeyEvent* key);
    void keepNumberFirst();
    void showPicked(const PickedGroup& picked);
    void boxEdited();
    void showBox(const RunMessage& message, std::function<void()> closed = {});
    void runReported(const RunReport& report);
    void pageCompleted(const std::string& url);
    void pageUnreachable();
    // The account's role in each group of the number box's list and in the shown group.
    void showRoles();
    void keepRoles(const GroupRoles& roles);

    MainWindowEnvironment env_;
    WindowLife life_;
    std::unique_ptr<ProgressView> progress_;
    std::unique_ptr<GroupReader> groupReader_;
    std::unique_ptr<PageRest> pageRest_;
    std::unique_ptr<RunRecords> records_;
    std::unique_ptr<ExtractionRun> run_;
    std::unique_ptr<CardSheetUpkeep> cardSheets_;
    std::unique_ptr<BoxQueue> boxes_;
    std::unique_ptr<SavedGroupList> groupList_;
    std::unique_ptr<TrayNotes> tray_;
    std::unique_ptr<Shutdown> shutdown_;
    Shutdown::Closer closer_ = Shutdown::Closer::User;
    // Set while the boxes are written to show the picked group, so that it is not taken for the
    // user's typing.
    bool showingPicked_ = false;
    std::unique_ptr<BatchController> batchControl_;
    QPointer<QSystemTrayIcon> trayIcon_;
    QPointer<BatchWindow> batchWindow_;
    QPointer<BatchSummaryWindow> batchSummaryWindow_;
    QPointer<MemberHistoryWindow> historyWindow_;
    std::unique_ptr<CommandGate> commandGate_;
    std::unique_ptr<FileMenuCommands> fileMenu_;
    std::unique_ptr<ToolsMenuCommands> toolsMenu_;
    std::unique_ptr<HelpCommands> helpCommands_;
    bool startRunning_ = false;
};
