#include "run/BatchForm.h"

#include <algorithm>
#include <ctime>

#include "members/GroupRoles.h"
#include "page/PageAddress.h"
#include "platform/CalendarText.h"
#include "platform/LocalTime.h"
#include "results/WriteProblem.h"
#include "run/BatchController.h"

BatchForm::BatchForm(Browser& browser, Clock& clock, const WindowLife& life,
                     BatchController& control, std::string appFolder, Events events)
    : browser_(browser),
      clock_(clock),
      life_(life),
      control_(control),
      appFolder_(std::move(appFolder)),
      events_(std::move(events)),
      retry_(clock.createTimer(kChooserRetryMs, false, [this] { readGroups(); })) {}

BatchForm::~BatchForm() = default;

const BatchSettings& BatchForm::savedSettings() const {
    return control_.settings().settings();
}

std::string BatchForm::keep(const std::function<void(BatchSettings&)>& edit) const {
    SettingsStore& store = control_.settings();
    const Result<void> kept = store.change(edit);
    if (kept) {
        return {};
    }
    // The change still holds while the program runs.
    return "批量提取设置没有保存：" + fileNotWrittenText(store.path(), kept.error()) +
           "。这次的设置下次启动时不会保留。";
}

BatchForm::Choices BatchForm::openingChoices() const {
    const BatchSettings& settings = savedSettings();
    const BatchSchedule& schedule = control_.schedule();
    Choices choices;
    choices.repeat = schedule.repeating() || settings.repeatHours > 0;
    choices.repeatHours = schedule.repeating()       ? schedule.hours()
                          : settings.repeatHours > 0 ? settings.repeatHours
                                                     : kFirstRepeatHours;
    choices.pauseSeconds = settings.pauseSeconds;
    choices.report = settings.report;
    return choices;
}

void BatchForm::begin() {
    if (!showsPickedGroup(browser_.locationUrl())) {
        events_.showNote(kNotLoggedIn);
        return;
    }
    readsLeft_ = kChooserReads;
    readGroups();
}

void BatchForm::readGroups() {
    retry_->setEnabled(false);
    if (reading_ || readsLeft_ <= 0) {
        return;
    }
    reading_ = true;
    --readsLeft_;
    browser_.readGroupChooser([this, closing = life_.token(), read = reads_.ask()](
                                  const std::optional<std::vector<ChooserGroup>>& found) {
        if (*closing || !read.current()) {
            return;
        }
        reading_ = false;
        if (found && !found->empty()) {
            found_ = *found;
            savedGroups_ = savedSettings().groups;
            events_.groupsFound();
            std::vector<std::string> ticked;
            for (const Entry& entry : entries()) {
                if (!entry.heading && entry.ticked) {
                    ticked.push_back(entry.number);
                }
            }
            ticksChanged(ticked);
        } else if (readsLeft_ > 0) {
            retry_->setEnabled(true);
        } else {
            events_.showNote(kNoGroups);
        }
    });
}

std::vector<BatchForm::Entry> BatchForm::entries() const {
    std::vector<Entry> list;
    const BatchSchedule& schedule = control_.schedule();
    std::string section;
    for (const ChooserGroup& group : found_) {
        if (group.section != section && !group.section.empty()) {
            section = group.section;
            list.push_back(Entry{.heading = true, .text = section, .number = {}, .ticked = false});
        }
        const std::optional<GroupRole> role = control_.batch().roleOf(group);
        std::string text = group.name + "（" + group.number +
                           (role ? "，" + std::string(roleText(*role)) : std::string()) + "）";
        if (schedule.repeating() && schedule.leftOut(group.number)) {
            text += "：连续两次被拒绝，定时提取已跳过（重新勾选后再提取）";
        }
        // The groups ticked last time stay ticked; the first time, every group is.
        const bool ticked =
            savedGroups_.empty() ||
            std::find(savedGroups_.begin(), savedGroups_.end(), group.number) != savedGroups_.end();
        list.push_back(
            Entry{.heading = false, .text = text, .number = group.number, .ticked = ticked});
    }
    return list;
}

std::vector<ChooserGroup> BatchForm::groupsOf(const std::vector<std::string>& numbers) const {
    std::vector<ChooserGroup> groups;
    for (const std::string& number : numbers) {
        const auto found = std::find_if(found_.begin(), found_.end(),
                                        [&](const ChooserGroup& g) { return g.number == number; });
        if (found != found_.end()) {
            groups.push_back(*found);
        }
    }
    return groups;
}

void BatchForm::ticksChanged(const std::vector<std::string>& tickedNumbers) {
    if (!control_.batch().running()) {
        events_.showNote(tickedNote(groupsOf(tickedNumbers)));
    }
}

// Says before the user waits how many of the ticked groups the account only joined, which
// today's service gives only to their owners and admins.
std::string BatchForm::tickedNote(const std::vector<ChooserGroup>& ticked) const {
    std::size_t joined = 0;
    for (const ChooserGroup& group : ticked) {
        joined += control_.batch().roleOf(group) == GroupRole::Joined ? 1 : 0;
    }
    std::string text =
        "共" + std::to_string(found_.size()) + "个QQ群。勾选要提取的群，再点“开始提取”。";
    if (joined > 0) {
        text += "勾选的群中有" + std::to_string(joined) +
                "个是本账号只加入的群：现在的服务只让群主和管理员查看群成员，这些群可能会被拒绝；"
                "第一个被拒绝后，其余加入的群就不再提取。";
    }
    return text;
}

BatchForm::Start BatchForm::start(const std::vector<std::string>& tickedNumbers,
                                  const Choices& choices) {
    if (control_.batch().running()) {
        return Start::Busy;
    }
    std::vector<ChooserGroup> ticked = groupsOf(tickedNumbers);
    if (ticked.empty()) {
        events_.showNote("请至少勾选一个QQ群。");
        return Start::NothingTicked;
    }
    const std::string notKept = keep([&](BatchSettings& settings) {
        settings.groups.clear();
        for (const ChooserGroup& group : ticked) {
            settings.groups.push_back(group.number);
        }
        settings.repeatHours = choices.repeat ? choices.repeatHours : 0;
        settings.pauseSeconds = choices.pauseSeconds;
        settings.report = choices.report;
    });
    events_.showNote("正在批量提取" + std::to_string(ticked.size()) +
                     "个QQ群，进度见主窗口的状态栏。点“取消”可在当前群提取完后停止。" +
                     (notKept.empty() ? std::string() : "\n" + notKept));
    if (choices.repeat) {
        control_.schedule().repeat(ticked, choices.repeatHours);
    }
    control_.start(std::move(ticked), choices.pauseSeconds);
    return Start::Started;
}

void BatchForm::repeatChosen(bool on) {
    if (!on && control_.schedule().repeating()) {
        control_.schedule().stop();
        if (const std::string notKept =
                keep([](BatchSettings& settings) { settings.repeatHours = 0; });
            !notKept.empty()) {
            events_.showNote(notKept);
        }
    }
}

void BatchForm::reportChosen(const ReportSchedule& report) {
    if (const std::string notKept =
            keep([&report](BatchSettings& settings) { settings.report = report; });
        !notKept.empty()) {
        events_.showNote(notKept);
    }
}

std::string BatchForm::nextRoundText() const {
    const std::optional<std::int64_t> next = control_.schedule().nextRoundAt();
    if (!next) {
        return "没有定时提取。";
    }
    const std::tm at =
        localTime(clock_.wallTime() + static_cast<std::time_t>((*next - clock_.nowMs()) / 1000));
    return "下一轮定时提取：" + calendarText(at, "%Y-%m-%d %H:%M") + "（程序开着时按时进行）";
}

std::string BatchForm::loginLostNote() const {
    return "登录已过期，批量提取已暂停。请在主窗口的页面上重新登录，再点“继续”提取余下的" +
           std::to_string(control_.batch().groupsLeft()) + "个群；点“取消”结束批量提取并查看汇总。";
}

bool BatchForm::batchGoing() const {
    return control_.batch().running();
}

bool BatchForm::waitingForLogin() const {
    return control_.batch().waitingForLogin();
}

void BatchForm::resume() {
    if (!control_.batch().waitingForLogin()) {
        return;
    }
    events_.showNote("正在继续批量提取余下的" + std::to_string(control_.batch().groupsLeft()) +
                     "个QQ群，进度见主窗口的状态栏。点“取消”可在当前群提取完后停止。");
    control_.batch().resume();
}

void BatchForm::cancel() {
    if (!control_.batch().running()) {
        return;
    }
    events_.showNote("正在停止：当前群的文件写完后结束。");
    control_.batch().cancel();
}

void BatchForm::closed() {
    retry_->setEnabled(false);
    reads_.drop();
    control_.batch().cancel();
}
