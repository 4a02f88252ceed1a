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
#include <cmath>

#include "about/HelpCommands.h"
#include "app/Form1.h"
#include "browser/ProgressDisplay.h"
#include "browser/RunRules.h"
#include "platform/qt/FieldText.h"
#include "tools/FileMenuCommands.h"
#include "tools/ToolsMenuCommands.h"

namespace {

// The design's client area, below the menu bar, in twips.
constexpr int kClientWidth = 15105;
// This height includes the status bar, so the central widget gets 8685 - 375 = 8310 twips, which
// is 554 pixels at 96 dpi.
constexpr int kClientHeight = 8685;
constexpr int kStatusBarHeight = 375;
// Where the progress bar begins is ours to choose; this leaves room for "提取进度 100 %".
constexpr int kStatusPanelWidth = 1545;
// The panel that names the group a batch is at.
constexpr int kBatchPanelWidth = 5400;

// In twips, measured from the top left corner of the parent widget.
struct Place {
    int left, top, width, height;
};

constexpr double kTwipsPerInch = 1440.0;

// The horizontal resolution serves both axes, so shapes keep their proportions. Without a screen,
// 96 dpi applies, which makes a pixel 15 twips.
double screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

}  // namespace

// Rounds to the nearest pixel, so small distances lose precision: at 96 dpi both 10 and 22 twips
// become 1 pixel, and converting that pixel back gives 15 twips.
int Form1::twipsToPixels(int twips) const {
    return static_cast<int>(std::lround(twips * screenDpi() / kTwipsPerInch));
}

int Form1::pixelsToTwips(int pixels) const {
    return static_cast<int>(std::lround(pixels * kTwipsPerInch / screenDpi()));
}

// Must run before placeControls and placeProgressBar, which use the pointers set here. Apart from
// the status bar and its two panels, the controls become children of the central widget, so Qt
// deletes them with the window and the raw pointers own nothing.
void Form1::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setMouseTracking(true);
    // Mouse moves over the bare client area also reach Form1::eventFilter. Without mouse tracking
    // Qt would report moves only while a button is held down.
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

    // With no browser view a blank widget takes its place, so later code can use WebBrowser1
    // without a null check. Either way setParent hands ownership to the client, which deletes the
    // widget with the window.
    WebBrowser1 = env_.browserView ? env_.browserView : new QWidget;
    WebBrowser1->setParent(client);
    WebBrowser1->setObjectName("WebBrowser1");

    Image5 = label("Image5", "");
    Image5->setPixmap(QPixmap(":/images/back.svg"));
    Image5->setScaledContents(true);
    Image5->setToolTip(qs("返回选择QQ群"));
    Image5->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so mouse events on this picture reach the window through its
    // event filter.
    Image5->installEventFilter(this);

    Label3 = label("Label3", "群名称：");
    Combo2 =
        combo("Combo2",
              "这里不需手工填写。登录账号后，点击软件界面“选择QQ群”上任意一个QQ群，这里会自动填"
              "写群名称。");
    Label4 = label("Label4", "*");
    Label4->setStyleSheet("color: red;");
    Label1 = label("Label1", "群号码：");
    Combo1 =
        combo("Combo1",
              "这里不需手工填写。登录账号后，点击软件界面“选择QQ群”上任意一个QQ群，这里会自动填"
              "写。");

    // Image1 and Image2 stay hidden and serve as holders of the button's pictures. Image1 has to
    // be loaded before command1, which copies its pixmap below.
    Image1 = label("Image1", "");
    Image1->setPixmap(QPixmap(":/images/start.svg"));
    Image1->hide();
    Image2 = label("Image2", "");
    Image2->setPixmap(QPixmap(":/images/start-hover.svg"));
    Image2->hide();
    command1 = label("command1", "");
    command1->setPixmap(Image1->pixmap());
    command1->setScaledContents(true);
    command1->setCursor(Qt::PointingHandCursor);
    command1->setMouseTracking(true);
    command1->installEventFilter(this);

    Label6 = label("Label6", "*");
    Label6->setStyleSheet("color: red;");
    Label6->hide();
    Label2 = label("Label2", "成员数(1-500)：");
    Label2->hide();
    Combo3 = combo("Combo3", "点击下方群社区窗口“我的群”下拉菜单并点击一个群名称，这里会自动填写");
    Combo3->hide();

    Text3 = new QLineEdit("Text3", client);
    Text3->setObjectName("Text3");
    Text3->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(twipsToPixels(kStatusBarHeight));
    statusPanel1 = new QLabel(StatusBar1);
    statusPanel1->setObjectName("StatusBar1Panel1");
    statusPanel1->setFixedWidth(twipsToPixels(kStatusPanelWidth));
    StatusBar1->addWidget(statusPanel1);
    // This panel is not added with addWidget, so the status bar's own layout leaves it alone and
    // layOutStatusBar sets its position by hand.
    statusPanel2 = new QLabel(StatusBar1);
    statusPanel2->setObjectName("StatusBar1Panel2");
    statusPanel2->hide();
    setStatusBar(StatusBar1);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName("ProgressBar1");
    // A range of 0 to 100 lets the value be read directly as a percentage.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

// Turns the design's twips into pixels once, at the resolution of the moment. At 96 dpi, Combo1 at
// left 8280 and width 1695 lands at pixel 552 and is 113 pixels wide.
void Form1::placeControls() {
    const std::pair<QWidget*, Place> places[] = {
        {WebBrowser1, {0, 720, 15135, 7575}},     {Image5, {3480, 120, 465, 570}},
        {Label3, {4320, 240, 735, 375}},          {Combo2, {5040, 240, 1695, 300}},
        {Label4, {7440, 240, 135, 135}},          {Label1, {7560, 240, 975, 375}},
        {Combo1, {8280, 240, 1695, 300}},         {command1, {10920, 240, 615, 255}},
        {Label6, {12960, 240, 135, 135}},         {Label2, {13080, 240, 1935, 375}},
        {Combo3, {13080, 0, 1215, 300}},          {Text3, {600, 120, 975, 375}},
        {ProgressBar1, {1560, 8280, 13575, 375}}, {Image1, {4080, 480, 615, 255}},
        {Image2, {5160, 480, 615, 255}},
    };
    for (const auto& [widget, place] : places) {
        widget->setGeometry(twipsToPixels(place.left), twipsToPixels(place.top),
                            twipsToPixels(place.width), twipsToPixels(place.height));
    }
    // The status bar lies outside the central widget, so its height is taken off here.
    // layOutStatusBar later relies on this fixed width to find the right edge of the progress bar.
    centralWidget()->setFixedSize(twipsToPixels(kClientWidth),
                                  twipsToPixels(kClientHeight - kStatusBarHeight));
    // Ties the window to the size its layout asks for, which follows from the fixed central
    // widget, so the user cannot resize it. The flags below leave out the maximize button for the
    // same reason.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Changing window flags hides a window that is already on screen, so this belongs before the
    // first show.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/images/icon.svg"));
}

// Moves the bar out of the client area, where createControls put it, into the status bar. Geometry
// is relative to the parent, so the new parent must be set before the layout runs. Changing the
// parent also hides a widget, hence the explicit show.
void Form1::placeProgressBar() {
    ProgressBar1->setParent(StatusBar1);
    layOutStatusBar();
    ProgressBar1->show();
    progress_->show(kReadyPrefix, ProgressBar1->value());
}

// Call this again whenever the second panel appears, disappears or changes width, since no Qt
// layout tracks these two widgets. At 96 dpi the bar starts at 103 + 1 = 104 pixels, or at 104 +
// 360 = 464 with the batch panel in view.
void Form1::layOutStatusBar() {
    // The bar lies over the status bar, to the right of its first panel, and of the batch's
    // panel while a batch runs.
    const int left = statusPanel1->width() + twipsToPixels(10) +
                     (statusPanel2->isVisible() ? statusPanel2->width() : 0);
    if (statusPanel2->isVisible()) {
        statusPanel2->setGeometry(statusPanel1->width() + twipsToPixels(10), 0,
                                  twipsToPixels(kBatchPanelWidth), StatusBar1->height());
    }
    // The width is what remains up to the right edge of the central widget: 1007 - 104 = 903
    // pixels at 96 dpi without the batch panel.
    ProgressBar1->setGeometry(left, twipsToPixels(22), centralWidget()->width() - left,
                              StatusBar1->height());
}

// An empty text hides the panel and gives its room back to the progress bar. Width and visibility
// must be set before layOutStatusBar, which reads both.
void Form1::showBatchStatus(const std::string& text) {
    statusPanel2->setText(qs(text));
    statusPanel2->setFixedWidth(twipsToPixels(kBatchPanelWidth));
    statusPanel2->setVisible(!text.empty());
    layOutStatusBar();
}

// Builds the menus in one pass over a flat table, where depth alone gives the nesting. Depth may
// rise by at most one from an item to the next, and an item of depth 0 must have deeper items
// after it, because plain entries look for their parent at depth - 1. Hidden items are created
// too, so action() finds them by name.
void Form1::createMenus() {
    // A table of some forty entries that lives for this call: its order reads as the menu does.
    struct Item {  // NOLINT(clang-analyzer-optin.performance.Padding)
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
    // Holds the latest menu at each depth. Mnu_tool goes into slot 0, Mnu_tool_convert is added to
    // it and goes into slot 1, and Mnu_tool_ConverTtoSingleLine, at depth 2, is added to slot 1. A
    // submenu at a depth beyond 2 would need a larger array.
    QMenu* parents[3] = {};
    const std::size_t count = std::size(items);
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        // The bounds test comes first because the last item has no successor to look at.
        const bool isMenu = i + 1 < count && items[i + 1].depth > item.depth;
        QAction* entry = nullptr;
        if (isMenu) {
            QMenu* menu = item.depth == 0 ? bar->addMenu(qs(item.caption))
                                          : parents[item.depth - 1]->addMenu(qs(item.caption));
            menu->setObjectName(item.name);
            parents[item.depth] = menu;
            // A menu's name goes on both the QMenu and its action, so menu() and action() each
            // find it. Hiding the action is what takes the menu off its bar or parent menu.
            entry = menu->menuAction();
        } else if (item.caption == "-") {
            entry = parents[item.depth - 1]->addSeparator();
        } else {
            entry = parents[item.depth - 1]->addAction(qs(item.caption));
        }
        entry->setObjectName(item.name);
        entry->setVisible(item.shown);
    }
    // The speed entries exist even though their top menu is hidden, so this lookup succeeds and
    // the normal speed starts out checked.
    QAction* normalSpeed = action("Mnu_Speed4");
    normalSpeed->setCheckable(true);
    normalSpeed->setChecked(true);
}

// Needs the menus built and the command objects created beforehand: it finds actions by name and
// stores raw pointers to the objects.
void Form1::connectMenus() {
    // Goes through close(), so leaving by the menu raises the same closeEvent as the title bar's
    // button.
    connect(action("end"), &QAction::triggered, this, &QWidget::close);

    // Works for any command class whose table pairs an action name with a member function. The
    // handler is copied because the tables are gone once connectMenus returns. The command object
    // is held by plain pointer, so it must outlive the connections and must not be replaced after
    // this.
    const auto connectEntries = [this](auto* commands, const auto& entries) {
        for (const auto& entry : entries) {
            const auto handler = entry.second;
            connect(action(entry.first), &QAction::triggered, this,
                    [commands, handler] { (commands->*handler)(); });
        }
    };

    // The names must match the table in createMenus exactly. For an unknown name action() returns
    // null, and Qt then prints a warning and makes no connection, leaving the entry without
    // effect.
    const std::pair<const char*, void (FileMenuCommands::*)()> fileEntries[] = {
        {"openemail", &FileMenuCommands::openemail},
        {"openQQ", &FileMenuCommands::openQQ},
        {"openQQnickname", &FileMenuCommands::openQQnickname},
        {"openQQnicknameExcel", &FileMenuCommands::openQQnicknameExcel},
        {"openQQhaoExcel_Click", &FileMenuCommands::openQQhaoExcel_Click},
        {"MnuHebing", &FileMenuCommands::MnuHebing},
        {"Mnu_HebingEmail", &FileMenuCommands::Mnu_HebingEmail},
        {"Mnu_Convert", &FileMenuCommands::Mnu_Convert},
        {"Mnu_OpenBuhuanhang", &FileMenuCommands::Mnu_OpenBuhuanhang},
    };
    connectEntries(fileMenu_.get(), fileEntries);

    const std::pair<const char*, void (ToolsMenuCommands::*)()> toolsEntries[] = {
        {"Mnu_tool_ConverTtoSingleLine", &ToolsMenuCommands::Mnu_tool_ConverTtoSingleLine},
        {"Mnu_tool_ConverTtoMutiLine", &ToolsMenuCommands::Mnu_tool_ConverTtoMutiLine},
        {"Mnu_tool_Merger", &ToolsMenuCommands::Mnu_tool_Merger},
        {"Mnu_tool_split", &ToolsMenuCommands::Mnu_tool_split},
        {"Mnu_tool_OpenDetails", &ToolsMenuCommands::Mnu_tool_OpenDetails},
    };
    connectEntries(toolsMenu_.get(), toolsEntries);
    connect(action("Mnu_tool_Batch"), &QAction::triggered, this, &Form1::openBatchWindow);
    connect(action("Mnu_tool_History"), &QAction::triggered, this, &Form1::openHistoryWindow);

    const std::pair<const char*, void (HelpCommands::*)()> helpEntries[] = {
        {"content", &HelpCommands::content},
        {"MenuContact", &HelpCommands::MenuContact},
        {"MenuSubscribe", &HelpCommands::MenuSubscribe},
        {"MenuSoft", &HelpCommands::MenuSoft},
        {"mnuwebsite", &HelpCommands::mnuwebsite},
        {"About", &HelpCommands::About},
    };
    connectEntries(helpCommands_.get(), helpEntries);
}

// Searches submenus at any depth, since their actions are descendants of the menu bar. Names must
// be unique, as the first match wins; an unknown name gives null, which callers must expect.
QAction* Form1::action(const char* name) const {
    for (QAction* a : menuBar()->findChildren<QAction*>()) {
        if (a->objectName() == QLatin1String(name)) {
            return a;
        }
    }
    return nullptr;
}

// Finds only items that became menus in createMenus; for a plain entry or a separator the result
// is null.
QMenu* Form1::menu(const char* name) const {
    return menuBar()->findChild<QMenu*>(name);
}
