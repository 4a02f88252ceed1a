#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Settings.h"
#include "extract/ResultStore.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "platform/Timer.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QStatusBar;

// What the main window needs of the world outside it.
struct Form1Environment {
    Browser& browser;
    QWidget* browserView = nullptr;  // the browser's widget; tests have none
    Dialogs& dialogs;
    Clock& clock;
    std::string appFolder;  // the folder that holds the program
    std::function<std::string()> systemVersion;
    std::string memberPageUrl = std::string(kMemberPageUrl);
};

// The main window. Its controls are the state that the handlers share, as in the window
// design, so they carry the design's names. The handlers live beside the subsystem they
// belong to: start-up and shutdown in app/, group selection and run control in browser/, the
// scanner in extract/.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(Form1Environment environment);
    ~Form1() override;

    // Start-up and shutdown.
    void LoadGroupList();
    void SaveGroupList();
    void Unload();

    // Browser and group selection.
    void DocumentComplete(const std::string& url);
    void Timer3Tick();
    void Combo2Change();
    // Returns the key to let through, 0 to discard it.
    int Combo1KeyPress(int key);
    void Image5Click();

    // Run control.
    void command1Click();
    void ScrollWait();
    void Timer1Tick();
    void Timer2Tick();
    void Timer5Tick();

    // The scanner.
    void Timer4Tick();

    // Controls, named as in the window design.
    QWidget* WebBrowser1 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* command1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QLineEdit* Text3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;

    std::unique_ptr<Timer> Timer1;
    std::unique_ptr<Timer> Timer2;
    std::unique_ptr<Timer> Timer3;
    std::unique_ptr<Timer> Timer4;
    std::unique_ptr<Timer> Timer5;

    // Number of scroller ticks since the page-loading wait began.
    std::int16_t ScrollCount = 0;

    // Text helpers for the shared state.
    std::string text(const QComboBox* combo) const;
    void setText(QComboBox* combo, const std::string& text);
    std::string statusText() const;
    // Sets the bar's value and shows it in the status panel after the prefix.
    void showProgress(std::string_view prefix, int value);

    QAction* action(const char* name) const;
    QMenu* menu(const char* name) const;

    // Twips are the unit of the window design; 1440 make an inch.
    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createTimers();
    void placeControls();
    void startUp();
    void placeProgressBar();
    void alignCaptions();
    void attachSkin();
    void showLoadingProgress();
    void startCommand();
    void putNumberAtHeadOfHistory(const std::string& number);
    void endRun();
    void finishingStep(ScanVariant variant);

    Form1Environment env_;
    bool closing_ = false;
    bool startCommandRunning_ = false;
    bool titlesReadPending_ = false;
    int titlesReadAge_ = 0;
    unsigned titlesReadSerial_ = 0;
    // Raised when the window closes, so that answers still on their way find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
