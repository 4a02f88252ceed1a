// The controls, menus and timers of the main window, placed as the window design has them.
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <cmath>

#include "app/HelpCommands.h"
#include "app/MainWindow.h"
#include "app/PageUnreachablePanel.h"
#include "app/ProgressView.h"
#include "platform/qt/FieldText.h"
#include "program/CaptionLayout.h"
#include "run/RunRules.h"
#include "tools/FileMenuCommands.h"
#include "tools/ToolsMenuCommands.h"

namespace {

// The design's client area, below the menu bar, in twips.
constexpr int kClientWidth = 15105;
// Unlike the central widget, this height counts the status bar too, so placeControls takes
// kStatusBarHeight off it: 8685 - 375 = 8310 twips for the controls.
constexpr int kClientHeight = 8685;
constexpr int kStatusBarHeight = 375;
// Where the progress bar begins is ours to choose; this leaves room for "提取进度 100 %".
constexpr int kStatusPanelWidth = 1545;
// The panel that names the group a batch is at.
constexpr int kBatchPanelWidth = 5400;

// Measures are twips from the client's top left corner. The table in placeControls fills the
// fields by position, so their order must stay left, top, width, height.
struct Place {
    int left, top, width, height;
};

constexpr double kTwipsPerInch = 1440.0;

// Without a screen this falls back to 96 dpi, where a pixel is 1440 / 96 = 15 twips.
double screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

// The number box's list shows each group's role after its number, as a screen reader reads it,
// while the box itself keeps the plain number.
class RoleShowingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString shown = index.data(Qt::AccessibleTextRole).toString();
        if (!shown.isEmpty()) {
            option->text = shown;
        }
    }
};

}  // namespace

// Rounds to the nearest pixel instead of cutting off: at 96 dpi 375 twips give 25 pixels, and 10
// twips (0.67) give 1 rather than 0, so small gaps do not vanish.
int MainWindow::twipsToPixels(int twips) const {
    return static_cast<int>(std::lround(twips * screenDpi() / kTwipsPerInch));
}

// Undoes twipsToPixels only to within the rounding: at 96 dpi 10 twips become 1 pixel, and that
// pixel comes back as 15 twips.
int MainWindow::pixelsToTwips(int pixels) const {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / screenDpi()));
}

void MainWindow::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setMouseTracking(true);
    client->installEventFilter(this);
    setCentralWidget(client);

    auto label = [&](const char* name, std::string_view caption) {
        auto* l = new QLabel(qs(caption), client);
        l->setObjectName(name);
        return l;
    };
    auto combo = [&](const char* name, std::string_view tooltip) {
        auto* c = new QComboBox(client);
        c->setObjectName(name);
        c->setEditable(true);
        // The lists are the program's: the box never adds what the user types.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setToolTip(qs(tooltip));
        return c;
    };

    browserView = env_.browserView ? env_.browserView : new QWidget;
    browserView->setParent(client);
    browserView->setObjectName("WebBrowser1");
    unreachablePanel = new PageUnreachablePanel(
        [this] {
            unreachablePanel->hide();
            env_.browser.navigate(env_.memberPageUrl);
        },
        client);
    unreachablePanel->hide();

    backPicture = label("Image5", "");
    backPicture->setPixmap(QPixmap(":/images/back.svg"));
    backPicture->setScaledContents(true);
    backPicture->setToolTip(qs("返回选择QQ群"));
    backPicture->setAccessibleName(qs("返回选择QQ群"));
    backPicture->setCursor(Qt::PointingHandCursor);
    backPicture->installEventFilter(this);

    groupNameCaption = label("Label3", CaptionLayout::kGroupName);
    groupNameBox =
        combo("Combo2",
              "这里不需手工填写。登录账号后，点击软件界面“选择QQ群”上任意一个QQ群，这里会自动填"
              "写群名称。");
    groupNumberMark = label("Label4", CaptionLayout::kMark);
    groupNumberMark->setStyleSheet("color: red;");
    groupNumberCaption = label("Label1", CaptionLayout::kGroupNumber);
    groupNumberBox =
        combo("Combo1",
              "这里不需手工填写。登录账号后，点击软件界面“选择QQ群”上任意一个QQ群，这里会自动填"
              "写。");

    groupRoleLabel = label("GroupRole", "");
    groupRoleLabel->setAccessibleName(qs("本账号在本群的身份"));
    groupRoleLabel->setToolTip(qs("本账号在这个群里的身份：只有群主和管理员能查看群成员。"));
    groupNumberBox->setItemDelegate(new RoleShowingDelegate(groupNumberBox));

    startPictureNormal = label("Image1", "");
    startPictureNormal->setPixmap(QPixmap(":/images/start.svg"));
    startPictureNormal->hide();
    startPictureHover = label("Image2", "");
    startPictureHover->setPixmap(QPixmap(":/images/start-hover.svg"));
    startPictureHover->hide();
    startPicture = label("command1", "");
    startPicture->setPixmap(startPictureNormal->pixmap());
    startPicture->setAccessibleName(qs("开始提取"));
    startPicture->setScaledContents(true);
    startPicture->setCursor(Qt::PointingHandCursor);
    startPicture->setMouseTracking(true);
    startPicture->installEventFilter(this);

    memberCountMark = label("Label6", CaptionLayout::kMark);
    memberCountMark->setStyleSheet("color: red;");
    memberCountMark->hide();
    memberCountCaption = label("Label2", CaptionLayout::kMemberCount);
    memberCountCaption->hide();
    memberCountBox =
        combo("Combo3", "点击下方群社区窗口“我的群”下拉菜单并点击一个群名称，这里会自动填写");
    memberCountBox->hide();

    // A screen reader names each box by the caption before it.
    groupNameCaption->setBuddy(groupNameBox);
    groupNumberCaption->setBuddy(groupNumberBox);
    memberCountCaption->setBuddy(memberCountBox);

    versionNameBox = new QLineEdit("Text3", client);
    versionNameBox->setObjectName("Text3");
    versionNameBox->hide();

    runStatusBar = new QStatusBar(this);
    runStatusBar->setObjectName("StatusBar1");
    runStatusBar->setSizeGripEnabled(false);
    runStatusBar->setFixedHeight(twipsToPixels(kStatusBarHeight));
    runStatusPanel = new QLabel(runStatusBar);
    runStatusPanel->setObjectName("StatusBar1Panel1");
    runStatusPanel->setFixedWidth(twipsToPixels(kStatusPanelWidth));
    runStatusBar->addWidget(runStatusPanel);
    batchStatusPanel = new QLabel(runStatusBar);
    batchStatusPanel->setObjectName("StatusBar1Panel2");
    batchStatusPanel->hide();
    setStatusBar(runStatusBar);

    progressBar = new QProgressBar(client);
    progressBar->setObjectName("ProgressBar1");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setAccessibleName(qs("提取进度"));
}

void MainWindow::placeControls() {
    const std::pair<QWidget*, Place> places[] = {
        {browserView, {0, 720, 15135, 7575}},          {backPicture, {3480, 120, 465, 570}},
        {groupNameCaption, {4320, 240, 735, 375}},     {groupNameBox, {5040, 240, 1695, 300}},
        {groupNumberMark, {7440, 240, 135, 135}},      {groupNumberCaption, {7560, 240, 975, 375}},
        {groupNumberBox, {8280, 240, 1695, 300}},      {groupRoleLabel, {10035, 240, 855, 375}},
        {startPicture, {10920, 240, 615, 255}},        {memberCountMark, {12960, 240, 135, 135}},
        {memberCountCaption, {13080, 240, 1935, 375}}, {memberCountBox, {13080, 0, 1215, 300}},
        {versionNameBox, {600, 120, 975, 375}},        {progressBar, {1560, 8280, 13575, 375}},
        {startPictureNormal, {4080, 480, 615, 255}},   {startPictureHover, {5160, 480, 615, 255}},
        {unreachablePanel, {0, 720, 15135, 7575}},
    };
    for (const auto& [widget, place] : places) {
        widget->setGeometry(twipsToPixels(place.left), twipsToPixels(place.top),
                            twipsToPixels(place.width), twipsToPixels(place.height));
    }
    centralWidget()->setFixedSize(twipsToPixels(kClientWidth),
                                  twipsToPixels(kClientHeight - kStatusBarHeight));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/images/icon.svg"));
}

// Needs both the controls and progress_, so it must follow createControls and the making of the
// subsystems.
void MainWindow::placeProgressBar() {
    progressBar->setParent(runStatusBar);
    layOutStatusBar();
    // Qt hides a widget when it gets a new parent, so the bar has to be shown again after
    // setParent.
    progressBar->show();
    progress_->show(Progress{kReadyPrefix, progressBar->value()});
}

// Places everything from the left edge of the status bar. At 96 dpi the first panel is 103 pixels
// and the gap 1, so the bar starts at 104 and is 1007 - 104 = 903 wide. With the batch panel's 360
// pixels it starts at 464 and is 543 wide. Call it again whenever the batch panel appears or goes.
void MainWindow::layOutStatusBar() {
    // The bar lies over the status bar, to the right of its first panel, and of the batch's
    // panel while a batch runs.
    const int left = runStatusPanel->width() + twipsToPixels(10) +
                     (batchStatusPanel->isVisible() ? batchStatusPanel->width() : 0);
    if (batchStatusPanel->isVisible()) {
        batchStatusPanel->setGeometry(runStatusPanel->width() + twipsToPixels(10), 0,
                                      twipsToPixels(kBatchPanelWidth), runStatusBar->height());
    }
    progressBar->setGeometry(left, twipsToPixels(22), centralWidget()->width() - left,
                             runStatusBar->height());
}

// Empty text ends the batch display: the panel hides and the progress bar takes its room back. The
// width and the visibility must be set before layOutStatusBar, which reads both.
void MainWindow::showBatchStatus(const std::string& text) {
    batchStatusPanel->setText(qs(text));
    batchStatusPanel->setFixedWidth(twipsToPixels(kBatchPanelWidth));
    batchStatusPanel->setVisible(!text.empty());
    layOutStatusBar();
}

// Builds the menu tree in one pass over a flat table, where depth alone tells what belongs to
// what. Each entry gets its name as objectName, and connectMenus, action and menu find it by that,
// so a renamed entry must be renamed there as well.
void MainWindow::createMenus() {
    // A table of some forty entries that lives for this call: its order reads as the menu does.
    struct Item {  // NOLINT(clang-analyzer-optin.performance.Padding)
        // 0 is the menu bar, 1 an entry in one of its menus, 2 an entry in a submenu.
        int depth;
        const char* name;
        std::string_view caption;
        bool shown;
    };
    // A caption "-" is a separator; an item followed by deeper items is a menu. The "&" before
    // a menu's letter makes Alt and that letter open it; the caption shows the letter alone.
    const Item items[] = {
        {0, "wenjian", "文件(&F)", true},
        {1, "openemail", "成员邮箱提取结果(txt格式)", true},
        {1, "openQQ", "成员号码提取结果(txt格式)", true},
        {1, "openQQnickname", "群名片(昵称)+号码提取结果(txt格式)", true},
        {1, "line21", "-", true},
        {1, "openQQnicknameExcel", "群名片(昵称)+邮箱提取结果(Excel格式)", true},
        {1, "openQQhaoExcel_Click", "群名片(昵称)+号码提取结果(Excel格式)", true},
        {1, "line2", "-", true},
        {1, "MnuHebing", "合并成员邮箱提取结果(txt格式)", true},
        {1, "Mnu_HebingEmail", "打开合并的成员邮箱提取结果", true},
        {1, "line3", "-", true},
        {1, "Mnu_Convert", "把邮箱提取结果转换为不分行格式(txt格式)", true},
        {1, "Mnu_OpenBuhuanhang", "打开不换行格式邮箱提取结果", true},
        {1, "Mnu_ConvertNickname", "转换邮箱", false},
        {1, "Mnu_QQhao2Email", "把QQ号码转换成邮箱", false},
        {1, "Mnu_QQhaoEmail", "打开QQ号码转换的邮箱", false},
        {1, "line1", "-", true},
        {1, "end", "退出", true},
        {0, "Mnu_Setting", "选项(O)", false},
        {1, "Mnu_Speed", "速度", true},
        {2, "Mnu_Speed1", "超速", false},
        {2, "Mnu_Speed2", "高速", true},
        {2, "Mnu_Speed3", "快速", true},
        {2, "Mnu_Speed4", "常速", true},
        {2, "Mnu_Speed5", "慢速", true},
        {2, "Mnu_Speed6", "低速", true},
        {2, "Mnu_Speed7", "超慢", false},
        {0, "Mnu_tool", "工具(&T)", true},
        {1, "Mnu_tool_convert", "邮箱文件排版格式转换", true},
        {2, "Mnu_tool_ConverTtoSingleLine", "多行->单行(分号分割)", true},
        {2, "Mnu_tool_ConverTtoMutiLine", "单行(分号分割)->多行", true},
        {1, "Mnu_tool_Merger", "邮箱文件合并", true},
        {1, "Mnu_tool_split", "邮箱文件分割", true},
        {1, "Mnu_tool_OpenDetails", "打开成员详情(Excel)", true},
        {1, "Mnu_tool_Batch", "批量提取QQ群", true},
        {1, "Mnu_tool_History", "成员历史", true},
        {0, "help", "帮助(&H)", true},
        {1, "content", "内容", true},
        {1, "line5", "-", true},
        {1, "MenuContact", "联系我们", true},
        {1, "MenuSubscribe", "邮件订阅", true},
        {1, "MenuSoft", "更多软件", true},
        {1, "line", "-", true},
        {1, "mnuwebsite", "官方网站", true},
        {1, "About", "关于", true},
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MenuBar");
    // The latest menu made at each depth; an entry at depth d goes into parents[d - 1]. So a menu
    // must stand before its entries, depth 0 must hold menus only, and a menu deeper than 2 would
    // need a longer array.
    QMenu* parents[3] = {};
    const std::size_t count = std::size(items);
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        // Looks one entry ahead. "Mnu_Speed" at depth 1 is followed by "Mnu_Speed1" at depth 2, so
        // it becomes a submenu; "end" at depth 1 is followed by depth 0, so it is a plain command.
        // The bounds test covers "About", which has no successor.
        const bool isMenu = i + 1 < count && items[i + 1].depth > item.depth;
        QAction* entry = nullptr;
        if (isMenu) {
            QMenu* menu = item.depth == 0 ? bar->addMenu(qs(item.caption))
                                          : parents[item.depth - 1]->addMenu(qs(item.caption));
            menu->setObjectName(item.name);
            parents[item.depth] = menu;
            // A menu is shown or hidden through its action. The action also gets the menu's name
            // below, so both menu() and action() find it under the same name.
            entry = menu->menuAction();
        } else if (item.caption == "-") {
            entry = parents[item.depth - 1]->addSeparator();
        } else {
            entry = parents[item.depth - 1]->addAction(qs(item.caption));
        }
        entry->setObjectName(item.name);
        // Hiding a menu's action puts its whole subtree out of reach: "Mnu_Speed" is marked as
        // shown, yet stays unseen because "Mnu_Setting" above it is hidden.
        entry->setVisible(item.shown);
    }
    // Only this speed is checkable; the mark shows normal speed as the one in force.
    QAction* normalSpeed = action("Mnu_Speed4");
    normalSpeed->setCheckable(true);
    normalSpeed->setChecked(true);
}

// Must run after createMenus, since it looks entries up by name, and after the command objects
// exist, since their raw pointers go into the handlers.
void MainWindow::connectMenus() {
    // Quitting from the menu goes through close(), so it meets the same closeEvent as the window's
    // close button.
    connect(action("end"), &QAction::triggered, this, &QWidget::close);

    // Takes a command object and a table of entry names with member functions of that object's
    // class. It is generic because the three tables point into three different classes.
    const auto connectEntries = [this](auto* commands, const auto& entries) {
        for (const auto& entry : entries) {
            const auto handler = entry.second;
            // The lambda takes no arguments, so the checked flag that triggered carries is
            // dropped. It keeps the bare pointer, so the command object must not be replaced while
            // the menus are in use.
            connect(action(entry.first), &QAction::triggered, this,
                    [commands, handler] { (commands->*handler)(); });
        }
    };

    const std::pair<const char*, void (FileMenuCommands::*)()> fileEntries[] = {
        {"openemail", &FileMenuCommands::openAddressFolder},
        {"openQQ", &FileMenuCommands::openNumberFolder},
        {"openQQnickname", &FileMenuCommands::openCardFolder},
        {"openQQnicknameExcel", &FileMenuCommands::openCardSheetFolder},
        {"openQQhaoExcel_Click", &FileMenuCommands::openNumberSheetFolder},
        {"MnuHebing", &FileMenuCommands::mergeAddressFiles},
        {"Mnu_HebingEmail", &FileMenuCommands::openMergedAddresses},
        {"Mnu_Convert", &FileMenuCommands::convertToSingleLines},
        {"Mnu_OpenBuhuanhang", &FileMenuCommands::openSingleLineFolder},
    };
    connectEntries(fileMenu_.get(), fileEntries);

    const std::pair<const char*, void (ToolsMenuCommands::*)()> toolsEntries[] = {
        {"Mnu_tool_ConverTtoSingleLine", &ToolsMenuCommands::convertPickedToSingleLine},
        {"Mnu_tool_ConverTtoMutiLine", &ToolsMenuCommands::convertPickedToLines},
        {"Mnu_tool_Merger", &ToolsMenuCommands::mergePickedFiles},
        {"Mnu_tool_split", &ToolsMenuCommands::splitPickedFile},
        {"Mnu_tool_OpenDetails", &ToolsMenuCommands::openDetailsFolder},
    };
    connectEntries(toolsMenu_.get(), toolsEntries);
    // The window opens these two itself, so they are connected directly and not through a command
    // table.
    connect(action("Mnu_tool_Batch"), &QAction::triggered, this, &MainWindow::openBatchWindow);
    connect(action("Mnu_tool_History"), &QAction::triggered, this, &MainWindow::openHistoryWindow);

    const std::pair<const char*, void (HelpCommands::*)()> helpEntries[] = {
        {"content", &HelpCommands::openHelpContents},
        {"MenuContact", &HelpCommands::openContact},
        {"MenuSubscribe", &HelpCommands::openSubscribe},
        {"MenuSoft", &HelpCommands::openProducts},
        {"mnuwebsite", &HelpCommands::openWebsite},
        {"About", &HelpCommands::showAbout},
    };
    connectEntries(helpCommands_.get(), helpEntries);
}

// Searches all levels below the menu bar, separators and the actions of menus included, and
// compares names exactly, with case. An unknown name gives null, which callers here do not test,
// so a name used in connectMenus must be in the table of createMenus.
QAction* MainWindow::action(const char* name) const {
    for (QAction* a : menuBar()->findChildren<QAction*>()) {
        if (a->objectName() == QLatin1String(name)) {
            return a;
        }
    }
    return nullptr;
}

// Finds only entries that became menus: "Mnu_Speed" gives its submenu, while a plain command such
// as "openemail" gives null.
QMenu* MainWindow::menu(const char* name) const {
    return menuBar()->findChild<QMenu*>(name);
}
