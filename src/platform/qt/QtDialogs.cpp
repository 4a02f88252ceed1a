#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>

void QtDialogs::message(const std::string& text, const std::string& caption) {
    // Lines are joined by a carriage return alone, which a Qt label does not break at.
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), shown, QMessageBox::Ok,
                    owner_);
    box.exec();
}

void QtDialogs::beep() {
    QApplication::beep();
}
