#include "run/SavedGroupList.h"

#include <filesystem>

#include "Settings.h"
#include "platform/FilePath.h"
#include "results/WriteProblem.h"
#include "run/NumberHistory.h"

namespace {

RunMessage notSaved(const std::string& path, const Error& error) {
    return {
        "群列表没有保存：" + fileNotWrittenText(path, error) + "。这次的改动下次启动时不会保留。",
        std::string(kApplicationTitle)};
}

// Takes out the entry a list of this length loses after a start, and says which it was.
std::optional<std::size_t> trim(std::vector<std::string>& list) {
    const std::optional<std::size_t> beyond = NumberHistory::entryBeyond(list.size());
    if (beyond) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*beyond));
    }
    return beyond;
}

}  // namespace

SavedGroupList::SavedGroupList(std::string appFolder) : appFolder_(std::move(appFolder)) {}

std::optional<RunMessage> SavedGroupList::load() {
    lists_ = {};
    std::optional<RunMessage> said;
    const GroupListLocation location = groupListLoadPath(appFolder_);
    std::error_code error;
    if (!std::filesystem::exists(pathFromUtf8(location.path), error)) {
        if (location.atDriveRoot) {
            said = RunMessage{"没有找到文件", std::string(kApplicationTitle)};
        }
    } else if (const auto lines = readGroupListLines(location.path)) {
        for (const std::string& line : *lines) {
            appendGroupListLine(lists_, line);
        }
    }
    saved_ = formatGroupList(lists_);
    return said;
}

SavedGroupList::Start SavedGroupList::started(const std::string& number) {
    Start start;
    const std::size_t listed = lists_.numbers.size();
    NumberHistory history(std::move(lists_.numbers));
    start.numberWasAt = history.putFirst(number);
    // The history took out its entry beyond its length once the number was in; the number box
    // does the same in its own steps.
    start.numberBeyond = NumberHistory::entryBeyond(listed + (start.numberWasAt ? 0 : 1));
    lists_.numbers = history.numbers();
    start.nameBeyond = trim(lists_.names);
    start.countBeyond = trim(lists_.counts);
    return start;
}

bool SavedGroupList::changed() const {
    return formatGroupList(lists_) != saved_;
}

std::optional<RunMessage> SavedGroupList::save() {
    const std::string path = groupListSavePath(appFolder_);
    if (const Result<void> saved = saveGroupList(path, lists_); !saved) {
        return notSaved(path, saved.error());
    }
    saved_ = formatGroupList(lists_);
    return std::nullopt;
}

std::optional<RunMessage> SavedGroupList::saveChanges() {
    if (!changed()) {
        return std::nullopt;
    }
    return save();
}
