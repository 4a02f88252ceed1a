#include "app/MemberSearchPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/RowTable.h"
#include "history/HistoryTexts.h"
#include "history/HistoryWorkbooks.h"
#include "platform/FilePath.h"
#include "platform/qt/FieldText.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"

namespace {

// More than this many members make a list nobody reads; the user then types more.
constexpr std::size_t kMaxMembers = 200;

std::size_t memberCount(const std::vector<MemberStay>& stays) {
    std::size_t members = 0;
    for (std::size_t i = 0; i < stays.size(); ++i) {
        if (i == 0 || stays[i].number != stays[i - 1].number) {
            ++members;
        }
    }
    return members;
}

}  // namespace

MemberSearchPanel::MemberSearchPanel(const std::string& appFolder, QWidget* parent)
    : QWidget(parent), appFolder_(appFolder), history_(appFolder) {
    setObjectName("MemberSearch");
    searchBox = new QLineEdit(this);
    searchBox->setObjectName("MemberSearchText");
    searchBox->setAccessibleName(qs("要查找的QQ号、群名片或昵称"));
    searchBox->setPlaceholderText(qs("QQ号，或群名片、昵称的一部分"));
    searchBox->setClearButtonEnabled(true);
    // Enter searches here instead of pressing the window's default button.
    searchBox->installEventFilter(this);
    searchButton = new QPushButton(qs("查找(&Q)"), this);
    searchButton->setObjectName("MemberSearchButton");
    searchButton->setAccessibleName(qs("查找"));
    summary = new QLabel(this);
    summary->setObjectName("MemberSearchSummary");
    summary->setWordWrap(true);

    staysTable = rowTable(stayHeadings(), "MemberSearchStays", qs("查找结果"), this);

    exportButton = new QPushButton(qs("导出为工作簿(&E)"), this);
    exportButton->setObjectName("MemberSearchExport");
    exportButton->setAccessibleName(qs("导出为工作簿"));
    exportButton->setEnabled(false);
    note = new QLabel(this);
    note->setObjectName("MemberSearchNote");
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ask = new QHBoxLayout;
    ask->addWidget(searchBox, 1);
    ask->addWidget(searchButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ask);
    layout->addWidget(summary);
    layout->addWidget(staysTable, 1);
    layout->addLayout(buttons);

    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportStays(); });
}

bool MemberSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == searchBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MemberSearchPanel::search() {
    // Qt's trimming rather than the program's blanks: a name typed with a Chinese input method
    // often ends in a full-width space, which only Qt's set knows.
    searched_ = searchBox->text().trimmed().toStdString();
    shown_.clear();
    note->clear();
    const Result<MemberSearch> found = history_.findMembers(searched_, kMaxMembers);
    if (!found) {
        summary->setText(qs(historyReadProblem(found.error())));
    } else if (found->stays.empty()) {
        summary->setText(searched_.empty() ? qs("请输入QQ号，或群名片、昵称的一部分。")
                                           : qs("成员历史里没有找到“" + searched_ + "”。"));
    } else {
        shown_ = found->stays;
        std::string said = "找到" + std::to_string(memberCount(shown_)) + "人，共" +
                           std::to_string(shown_.size()) + "条在群记录。";
        if (found->cut) {
            said += "找到的人太多，只列出前" + std::to_string(kMaxMembers) +
                    "人；请输入更多的字再查找。";
        }
        summary->setText(qs(said));
    }
    staysTable->setRowCount(static_cast<int>(shown_.size()));
    for (int r = 0; r < staysTable->rowCount(); ++r) {
        const std::vector<std::string> cells = stayCells(shown_[static_cast<std::size_t>(r)]);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            staysTable->setItem(r, c, new QTableWidgetItem(qs(cells[static_cast<std::size_t>(c)])));
        }
    }
    staysTable->resizeColumnsToContents();
    staysTable->setAccessibleDescription(summary->text());
    exportButton->setEnabled(!shown_.empty());
}

std::string MemberSearchPanel::workbookPath() const {
    if (shown_.empty()) {
        return {};
    }
    return detailsFilePath(appFolder_, memberSearchFileName(searched_));
}

void MemberSearchPanel::exportStays() {
    const std::string path = workbookPath();
    if (path.empty()) {
        return;
    }
    const std::filesystem::path file = fileWithItsFolder(path);
    const std::string problem =
        writeProblemText(writeMemberSearchWorkbook(file, shown_), file.parent_path());
    note->setText(
        qs(problem.empty() ? "查找结果已保存到：" + path : "查找结果工作簿未能写入：" + problem));
}
