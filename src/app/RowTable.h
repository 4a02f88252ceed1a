#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <string>
#include <vector>

#include "platform/qt/FieldText.h"

// A table of rows the user reads and selects but never edits, under these headings. Tab leaves
// the table for the next control instead of walking its cells.
inline QTableWidget* rowTable(const std::vector<std::string>& headings, const char* objectName,
                              const QString& accessibleName, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setObjectName(objectName);
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setVisible(false);
    QStringList titles;
    for (const std::string& heading : headings) {
        titles << qs(heading);
    }
    table->setHorizontalHeaderLabels(titles);
    return table;
}
