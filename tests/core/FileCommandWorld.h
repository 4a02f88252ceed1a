#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../fakes/FakeDialogs.h"
#include "../fakes/FakeLauncher.h"
#include "Settings.h"
#include "TempFolder.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "platform/Timer.h"
#include "platform/WindowLife.h"
#include "results/ResultStore.h"
#include "tools/CommandRun.h"
#include "tools/FileMenuCommands.h"
#include "tools/ToolsMenuCommands.h"

// What the tests of the File and Tools menus share: an application folder, the fakes, a clock
// that moves on with the work, and the texts several of them expect.

inline const std::string kTitle(kApplicationTitle);
inline const std::string kAsk = "提示";

// Time moves on by one step whenever the program reads the clock, as if each reading came after
// a stretch of work; letting events run is recorded with the time it happened at.
class WorkClock : public Clock {
public:
    std::int64_t stepMs = 1;
    std::vector<std::int64_t> pumps;
    std::function<void()> onPump;

    std::unique_ptr<Timer> createTimer(int, bool, std::function<void()>) override {
        return nullptr;
    }
    void processPending() override {
        pumps.push_back(now_);
        if (onPump) {
            onPump();
        }
    }
    std::int64_t nowMs() const override { return now_ += stepMs; }

private:
    mutable std::int64_t now_ = 0;
};

// An application folder with its result folders, the fakes the commands talk to, and both menus
// sharing one gate.
struct World {
    TempFolder app;
    FakeDialogs dialogs;
    FakeLauncher launcher;
    WorkClock clock;
    WindowLife life;
    std::vector<bool> busy;
    CommandGate gate{dialogs, clock, life, [this](bool on) { busy.push_back(on); }};
    FileMenuCommands fileMenu{app.str(), dialogs, launcher, gate};
    ToolsMenuCommands toolsMenu{app.str(), dialogs, dialogs, launcher, gate};

    World() { createResultFolders(app.str()); }

    std::string folder(std::string_view name) const { return joinUnder(app.str(), name); }
    std::string path(std::string_view folderName, std::string_view name) const {
        return joinUnder(folder(folderName), name);
    }
    void put(std::string_view folderName, std::string_view name, std::string_view bytes) const {
        writeBytes(pathFromUtf8(path(folderName, name)), bytes);
    }
    std::string read(std::string_view folderName, std::string_view name) const {
        return readBytes(pathFromUtf8(path(folderName, name)));
    }
    bool has(std::string_view folderName, std::string_view name) const {
        return std::filesystem::exists(pathFromUtf8(path(folderName, name)));
    }
#ifdef _WIN32
    // Windows names ignore letter case: there "allemail.txt" is the merged file itself.
    static constexpr bool kCaseBlindNames = true;
#else
    static constexpr bool kCaseBlindNames = false;
#endif
    // Every file under the application folder, by its path relative to it.
    std::set<std::string> allFiles() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(app.path())) {
            if (entry.is_regular_file()) {
                files.insert(utf8FromPath(std::filesystem::relative(entry.path(), app.path())));
            }
        }
        return files;
    }
    // Runs `action` at the first time the command lets events run.
    void atFirstPump(std::function<void()> action) {
        clock.onPump = [this, action = std::move(action)]() mutable {
            // Clearing onPump destroys this lambda, so only locals are used after it.
            auto once = std::move(action);
            clock.onPump = nullptr;
            once();
        };
    }
};

inline FakeLauncher::Launch openedInEditor(const std::string& path) {
    return {"text", path, {}};
}

inline void expectCaptions(const FakeDialogs& dialogs) {
    for (const auto& box : dialogs.shown) {
        EXPECT_EQ(box.caption, box.question ? kAsk : kTitle) << box.text;
    }
}

inline const std::string kOpenMerged = "\r是否直接打开合并的文件？";

inline const std::string kConvertQuestion = "要把邮箱提取结果转换成分号分割并连续排列的形式吗？";
inline const std::string kConverted =
    "转换完毕！请点击“文件”菜单的子菜单“打开不换行格式邮箱提取结果”查看。";

// A folder of the user's own files beside the result folders, for the Tools menu to pick from.
struct Picked : World {
    Picked() { std::filesystem::create_directory(app.path() / "mine"); }
    std::string mine(std::string_view name) const { return path("mine", name); }
    void putMine(std::string_view name, std::string_view bytes) const { put("mine", name, bytes); }
    std::string readMine(std::string_view name) const { return read("mine", name); }
};
