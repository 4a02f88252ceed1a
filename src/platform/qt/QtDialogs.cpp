/*
 * Shows modal Qt dialogs over the owner window and converts between the program's UTF-8 strings
 * and QString on the way in and out. A dismissed dialog comes back as false, an empty optional or
 * an empty list, depending on the method.
 */
#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Lines are joined by a carriage return alone, which a Qt label does not break at.
QString shown(const std::string& text) {
    QString lines = QString::fromStdString(text);
    // Each carriage return becomes one line feed, so "a\rb" shows as two lines; a "\r\n" pair
    // would show an empty line between them.
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// Two semicolons separate the filters, and the first is the one preselected. Both spellings of the
// extension are listed for file systems that tell case apart.
const QString kTextFiles = QStringLiteral("文本文件 (*.txt *.TXT);;所有文件 (*)");

}  // namespace

// Runs after exec or a file dialog has returned, when the box no longer covers the window.
void QtDialogs::giveFocusBack() {
    // Without a window manager nobody hands the keyboard back to the window a box covered.
    if (owner_) {
        owner_->activateWindow();
    }
}

void QtDialogs::message(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), shown(text),
                    QMessageBox::Ok, owner_);
    box.exec();
    giveFocusBack();
}

bool QtDialogs::ask(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), shown(text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    // Enter therefore answers yes, while Escape or closing the box counts as No and gives false.
    box.setDefaultButton(QMessageBox::Yes);
    const bool yes = box.exec() == QMessageBox::Yes;
    giveFocusBack();
    return yes;
}

std::optional<int> QtDialogs::askNumber(const std::string& text, const std::string& caption,
                                        int value, int lowest, int highest) {
    // The returned number alone cannot show a cancel, as it may equal a valid entry; only this
    // flag tells them apart.
    bool ok = false;
    const int number = QInputDialog::getInt(owner_, QString::fromStdString(caption), shown(text),
                                            value, lowest, highest, 1, &ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void QtDialogs::beep() {
    QApplication::beep();
}

std::vector<std::string> QtDialogs::pickFilesToOpen(const std::string& caption,
                                                    const std::string& folder, bool several) {
    QStringList picked;
    if (several) {
        picked = QFileDialog::getOpenFileNames(owner_, QString::fromStdString(caption),
                                               QString::fromStdString(folder), kTextFiles);
    } else {
        const QString one = QFileDialog::getOpenFileName(
            owner_, QString::fromStdString(caption), QString::fromStdString(folder), kTextFiles);
        // A cancelled dialog gives an empty string, which must not reach the list as a path. With
        // several files, a cancel already gives an empty list.
        if (!one.isEmpty()) {
            picked << one;
        }
    }
    giveFocusBack();
    std::vector<std::string> paths;
    for (const QString& path : picked) {
        paths.push_back(path.toStdString());
    }
    return paths;
}

std::optional<std::string> QtDialogs::pickFileToSave(const std::string& caption,
                                                     const std::string& suggestedPath) {
    const QString path = QFileDialog::getSaveFileName(
        owner_, QString::fromStdString(caption), QString::fromStdString(suggestedPath), kTextFiles);
    giveFocusBack();
    // An empty path means the dialog was cancelled. Otherwise this is only the chosen name;
    // nothing has been created or written yet.
    return path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString());
}
