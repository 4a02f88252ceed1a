#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <string>
#include <string_view>

// The texts of the window's fields, as the handlers read and write them: UTF-8 in memory.

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string text(const QComboBox* combo) {
    return combo->currentText().toStdString();
}

inline std::string text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// Writes only a text that differs, as a change event would otherwise run for nothing.
inline void setText(QComboBox* combo, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (combo->currentText() != value) {
        combo->setEditText(value);
    }
}

// Adds an entry to a box's list without touching the text the box shows.
inline void appendEntry(QComboBox* combo, const std::string& entry) {
    const QSignalBlocker blocker(combo);
    const QString shown = combo->currentText();
    combo->addItem(QString::fromStdString(entry));
    combo->setEditText(shown);
}

// Removes a list entry without touching the text the box shows.
inline void removeEntry(QComboBox* combo, int index) {
    const QSignalBlocker blocker(combo);
    const QString shown = combo->currentText();
    combo->removeItem(index);
    combo->setEditText(shown);
}
