// Start-up, the saved group list and shutdown of the main window.
#include "app/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalBlocker>
#include <filesystem>

#include "app/GroupListFile.h"
#include "browser/RunRules.h"

namespace {

// The captions sit 30 twips below the top of the boxes they name.
constexpr int kCaptionDrop = 30;

int topTwips(const Form1& form, const QWidget* w) {
    return form.pixelsToTwips(w->y());
}

void setTopTwips(const Form1& form, QWidget* w, int twips) {
    w->move(w->x(), form.twipsToPixels(twips));
}

// Adds an entry to a box's list without touching the text the box shows.
void appendEntry(QComboBox* combo, const std::string& entry) {
    const QSignalBlocker blocker(combo);
    const QString shown = combo->currentText();
    combo->addItem(QString::fromStdString(entry));
    combo->setEditText(shown);
}

std::vector<std::string> entries(const QComboBox* combo) {
    std::vector<std::string> list;
    for (int i = 0; i < combo->count(); ++i) {
        list.push_back(combo->itemText(i).toStdString());
    }
    return list;
}

}  // namespace

Form1::Form1(Form1Environment environment) : env_(std::move(environment)) {
    // The pictures are compiled into a static library, whose resources must be pulled in.
    Q_INIT_RESOURCE(resources);
    setObjectName("Form1");
    setWindowTitle(
        QString::fromUtf8(kApplicationTitle.data(), qsizetype(kApplicationTitle.size())));
    createControls();
    createMenus();
    createTimers();
    placeControls();
    env_.browser.onDocumentComplete = [this, alive = alive_](const std::string& url) {
        if (*alive) {
            DocumentComplete(url);
        }
    };
    startUp();
}

Form1::~Form1() {
    *alive_ = false;
}

void Form1::startUp() {
    Text3->setText(QString::fromStdString(env_.systemVersion ? env_.systemVersion() : ""));
    setText(Combo1, "");
    // The red marks sit a little lower than the captions they stand before.
    setTopTwips(*this, Label6, topTwips(*this, Label6) + kCaptionDrop);
    setTopTwips(*this, Label4, topTwips(*this, Label1) + kCaptionDrop);
    attachSkin();
    env_.browser.navigate(env_.memberPageUrl);
    createResultFolders(env_.appFolder);
    placeProgressBar();
    LoadGroupList();
    Timer1->setEnabled(false);
    alignCaptions();
}

void Form1::attachSkin() {
    // There is no skin library on this platform: the window keeps the desktop's own look, and
    // nothing else depends on a skin.
}

void Form1::alignCaptions() {
    setTopTwips(*this, Label1, topTwips(*this, Combo1) + kCaptionDrop);
    setTopTwips(*this, Label2, topTwips(*this, Label1));
    setTopTwips(*this, Label3, topTwips(*this, Label1));
}

void Form1::LoadGroupList() {
    const GroupListLocation location = groupListLoadPath(env_.appFolder);
    std::error_code error;
    if (!std::filesystem::exists(location.path, error)) {
        if (location.atDriveRoot) {
            env_.dialogs.message("没有找到文件", std::string(kApplicationTitle));
        }
        return;
    }
    const auto lines = readGroupListLines(location.path);
    if (!lines) {
        return;
    }
    for (const std::string& line : *lines) {
        GroupLists fields;
        appendGroupListLine(fields, line);
        for (const auto& name : fields.names) {
            appendEntry(Combo2, name);
        }
        for (const auto& number : fields.numbers) {
            appendEntry(Combo1, number);
        }
        for (const auto& count : fields.counts) {
            appendEntry(Combo3, count);
        }
        env_.clock.processPending();
        if (closing_) {
            return;
        }
    }
}

void Form1::SaveGroupList() {
    // Written whole and then put in place, so the list is never left half-written.
    saveGroupList(groupListSavePath(env_.appFolder),
                  GroupLists{entries(Combo2), entries(Combo1), entries(Combo3)});
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing is never refused.
    event->accept();
    if (closing_) {
        return;
    }
    SaveGroupList();
    Unload();
}

void Form1::Unload() {
    closing_ = true;
    *alive_ = false;
    for (Timer* timer : {Timer1.get(), Timer2.get(), Timer3.get(), Timer4.get(), Timer5.get()}) {
        timer->setEnabled(false);
    }
    removeStagingFolders(env_.appFolder);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            window->close();
        }
    }
}

std::string Form1::text(const QComboBox* combo) const {
    return combo->currentText().toStdString();
}

void Form1::setText(QComboBox* combo, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (combo->currentText() != value) {
        combo->setEditText(value);
    }
}

std::string Form1::statusText() const {
    return statusPanel1->text().toStdString();
}

void Form1::showProgress(std::string_view prefix, int value) {
    ProgressBar1->setValue(value);
    statusPanel1->setText(QString::fromStdString(::statusText(prefix, value)));
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == Combo1->lineEdit()) {
                auto* key = static_cast<QKeyEvent*>(event);
                int code = 0;
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    code = 13;
                } else if (!key->text().isEmpty()) {
                    code = key->text().at(0).unicode();
                } else {
                    return false;  // keys without a character (arrows, Delete) edit as usual
                }
                return Combo1KeyPress(code) == 0;
            }
            break;
        case QEvent::MouseMove:
            if (watched == command1) {
                command1->setPixmap(Image2->pixmap());
            } else if (watched == centralWidget()) {
                const auto* move = static_cast<QMouseEvent*>(event);
                if (!centralWidget()->childAt(move->position().toPoint())) {
                    command1->setPixmap(Image1->pixmap());
                }
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto* release = static_cast<QMouseEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(watched);
            if (release->button() == Qt::LeftButton && widget &&
                widget->rect().contains(release->position().toPoint())) {
                if (watched == command1) {
                    command1Click();
                    return true;
                }
                if (watched == Image5) {
                    Image5Click();
                    return true;
                }
            }
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}
