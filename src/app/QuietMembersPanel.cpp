#include "app/QuietMembersPanel.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "history/HistoryTexts.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/qt/FieldText.h"
#include "results/DetailsWorkbook.h"
#include "results/ResultStore.h"
#include "results/WriteProblem.h"
#include "run/BatchSettings.h"

namespace {

constexpr int kLongestDays = 36500;

std::string daysText(std::optional<int> days) {
    return days ? std::to_string(*days) : std::string();
}

QSpinBox* daysBox(int value, const char* objectName, const char* accessibleName, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(qs(accessibleName));
    box->setRange(0, kLongestDays);
    box->setValue(value);
    box->setSuffix(qs(" 天"));
    return box;
}

QLabel* captionFor(QWidget* field, const char* caption, QWidget* parent) {
    auto* label = new QLabel(qs(caption), parent);
    label->setBuddy(field);
    return label;
}

}  // namespace

// The members listed, read straight from the list, so that a list of thousands shows at once:
// the view asks only for the rows it draws.
class QuietMembersModel : public QAbstractTableModel {
public:
    explicit QuietMembersModel(QObject* parent)
        : QAbstractTableModel(parent), headings_(quietTable({}).headings) {}

    void setRows(const std::vector<const QuietMember*>* rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(headings_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !rows_ || index.row() >= rowCount({})) {
            return {};
        }
        const QuietMember& quiet = *(*rows_)[static_cast<std::size_t>(index.row())];
        const SnapshotMember& m = quiet.member;
        switch (index.column()) {
            case 0:
                return qs(m.number);
            case 1:
                return qs(m.card);
            case 2:
                return qs(m.nick);
            case 3:
                return qs(m.role);
            case 4:
                return qs(m.joined);
            case 5:
                return qs(m.lastSpoke);
            case 6:
                return qs(daysText(quiet.daysSilent));
            case 7:
                return qs(daysText(quiet.daysInGroup));
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(headings_.size())) {
            return {};
        }
        return qs(headings_[static_cast<std::size_t>(section)]);
    }

private:
    std::vector<std::string> headings_;
    const std::vector<const QuietMember*>* rows_ = nullptr;
};

QuietMembersPanel::QuietMembersPanel(const std::string& appFolder, SettingsStore* settings,
                                     QWidget* parent)
    : QGroupBox(qs("不活跃成员"), parent),
      appFolder_(appFolder),
      settings_(settings),
      history_(appFolder) {
    setObjectName("QuietMembers");
    note = new QLabel(this);
    note->setObjectName("QuietNote");
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QuietSettings thresholds = settings_ ? settings_->settings().quiet : QuietSettings{};
    silentDays = daysBox(thresholds.daysSilent, "QuietSilentDays", "未发言天数不少于", this);
    joinedDays = daysBox(thresholds.daysInGroup, "QuietJoinedDays", "入群天数不少于", this);
    count = new QLabel(this);
    count->setObjectName("QuietCount");
    model_ = new QuietMembersModel(this);
    table = new QTableView(this);
    table->setObjectName("QuietList");
    table->setAccessibleName(qs("不活跃成员名单"));
    table->setModel(model_);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    saveButton = new QPushButton(qs("保存名单(&L)"), this);
    saveButton->setObjectName("QuietSave");
    saved = new QLabel(this);
    saved->setObjectName("QuietSaved");
    saved->setWordWrap(true);
    saved->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(captionFor(silentDays, "未发言天数不少于(&D)：", this));
    settingsRow->addWidget(silentDays);
    settingsRow->addSpacing(16);
    settingsRow->addWidget(captionFor(joinedDays, "入群天数不少于(&J)：", this));
    settingsRow->addWidget(joinedDays);
    settingsRow->addStretch();
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(saved, 1);
    saveRow->addWidget(saveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(settingsRow);
    layout->addWidget(count);
    layout->addWidget(table);
    layout->addLayout(saveRow);

    silentDays->installEventFilter(this);
    joinedDays->installEventFilter(this);
    connect(silentDays, &QSpinBox::valueChanged, this, [this] { keepThresholds(); });
    connect(joinedDays, &QSpinBox::valueChanged, this, [this] { keepThresholds(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    showGroup(nullptr);
}

bool QuietMembersPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == silentDays || watched == joinedDays)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QSpinBox*>(watched)->interpretText();
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void QuietMembersPanel::showGroup(const HistoryGroup* group) {
    shown_ = false;
    quiet_ = QuietMembers();
    saved->clear();
    if (!group || group->runs.empty()) {
        note->setText(qs("完整提取过一个群以后，这里列出它最近一次提取中不活跃的成员。"));
    } else {
        groupName_ = group->name;
        groupNumber_ = group->number;
        run_ = group->runs.back();
        const Result<MemberSnapshot> members = history_.membersOf(run_.id);
        const std::optional<DetailDate> runDay = parseDetailDate(run_.time);
        if (!members) {
            note->setText(qs(historyReadProblem(members.error()) + "，列不出不活跃的成员。"));
        } else if (!runDay) {
            note->setText(qs("成员历史读不出来，列不出不活跃的成员。"));
        } else {
            shown_ = true;
            quiet_ = QuietMembers(*members, *runDay);
            std::string text = "按" + run_.time.substr(0, 16) +
                               "那次提取，天数算到那一天。群主和管理员不列入名单。";
            if (!quiet_.rolesKnown()) {
                text += "那次提取没有记下成员的身份，名单里可能有管理员；再完整提取一次即可。";
            }
            note->setText(qs(text + "程序只列出名单，不会移出任何成员。"));
        }
    }
    silentDays->setEnabled(shown_);
    joinedDays->setEnabled(shown_);
    update();
}

void QuietMembersPanel::keepThresholds() {
    update();
    if (!settings_) {
        return;
    }
    const QuietSettings thresholds{silentDays->value(), joinedDays->value()};
    const Result<void> kept =
        settings_->change([&](BatchSettings& settings) { settings.quiet = thresholds; });
    if (!kept) {
        saved->setText(qs("这两个天数没有保存：" +
                          fileNotWrittenText(settings_->path(), kept.error()) + "。"));
    }
}

void QuietMembersPanel::update() {
    listed_ = quiet_.list(QuietSettings{silentDays->value(), joinedDays->value()});
    model_->setRows(&listed_);
    count->setText(shown_ ? qs("共" + std::to_string(listed_.size()) + "人。") : QString());
    table->setAccessibleDescription(count->text());
    saveButton->setEnabled(shown_ && !listed_.empty());
}

std::string QuietMembersPanel::savePath(std::string_view extension) const {
    if (!shown_) {
        return {};
    }
    return detailsFilePath(appFolder_,
                           quietListFileName(groupName_, groupNumber_, run_.time, extension));
}

void QuietMembersPanel::save() {
    const std::string listPath = savePath(".txt");
    const std::string bookPath = savePath(".xlsx");
    if (listPath.empty()) {
        return;
    }
    const std::filesystem::path list = pathFromUtf8(listPath);
    const std::filesystem::path folder = list.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string problem =
        writeProblemText(replaceAnsiFile(list, quietNumbersText(listed_)), folder);
    if (problem.empty()) {
        const MemberDetails table = quietTable(listed_);
        problem = writeProblemText(
            writeWorkbookFile(pathFromUtf8(bookPath),
                              [&table](lxw_workbook* workbook) {
                                  return fillTableSheet(
                                      workbook, "不活跃成员", table,
                                      {kQuietDaysSilentColumn, kQuietDaysInGroupColumn});
                              }),
            folder);
    }
    saved->setText(qs(problem.empty() ? "名单已保存到：" + listPath + "，" + bookPath
                                      : "名单未能写入：" + problem));
}
