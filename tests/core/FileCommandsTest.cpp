#include "tools/FileCommands.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fakes/FakeDialogs.h"
#include "../fakes/FakeLauncher.h"
#include "../fakes/ReadOnlyDisk.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TempFolder.h"
#include "extract/ResultStore.h"
#include "platform/FilePath.h"

namespace fs = std::filesystem;

namespace {

const std::string kTitle(kApplicationTitle);
const std::string kAsk = "提示";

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
    void waitUntil(const std::function<bool()>&) override {}
    bool waitFor(const std::function<bool()>& done, int) override { return done(); }
    std::int64_t nowMs() const override { return now_ += stepMs; }

private:
    mutable std::int64_t now_ = 0;
};

// An application folder with its result folders, and the fakes the commands talk to.
struct World {
    TempFolder app;
    FakeDialogs dialogs;
    FakeLauncher launcher;
    WorkClock clock;
    WindowLife life;
    std::vector<bool> busy;
    FileCommands commands{app.str(),
                          dialogs,
                          dialogs,
                          launcher,
                          clock,
                          life,
                          [this](bool on) { busy.push_back(on); }};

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
        return fs::exists(pathFromUtf8(path(folderName, name)));
    }
    // Every file under the application folder, by its path relative to it.
    std::set<std::string> allFiles() const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(app.path())) {
            if (entry.is_regular_file()) {
                files.insert(utf8FromPath(fs::relative(entry.path(), app.path())));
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

#ifdef _WIN32
// Windows names ignore letter case: there "allemail.txt" is the merged file itself.
constexpr bool kCaseBlindNames = true;
#else
constexpr bool kCaseBlindNames = false;
#endif

FakeLauncher::Launch openedInEditor(const std::string& path) {
#ifdef _WIN32
    return {"program", "notepad.exe", {path}};
#else
    return {"file", path, {}};
#endif
}

void expectCaptions(const FakeDialogs& dialogs) {
    for (const auto& box : dialogs.shown) {
        EXPECT_EQ(box.caption, box.question ? kAsk : kTitle) << box.text;
    }
}

const std::string kOpenMerged = "\r是否直接打开合并的文件？";

// File menu: merge.

TEST(MergeCommand, InputsCountsAndReport) {
    struct File {
        std::string name;
        std::string bytes;
    };
    const struct {
        const char* what;
        std::vector<File> files;
        std::string shown;
        std::optional<std::string> merged;
    } cases[] = {
        {"no file", {}, "文件夹中没有文件", std::nullopt},
        {"one address file beside a sheet",
         {{"1群成员QQ邮箱.txt", "a\r\n\r\n"}, {"1.xls", "x\r\n"}},
         "文件夹中只有一个文件，不需要合并",
         std::nullopt},
        {"one address file and an earlier merge, which is no input",
         {{"1群成员QQ邮箱.txt", "b\r\na\r\nb\r\n\r\n"}, {"AllEmail.txt", "old\r\n"}},
         "合并完成，共合并2个邮箱。已自动为你去除了1个重复的邮箱。" + kOpenMerged,
         "b\r\na\r\n"},
        {"no repeats",
         {{"1.txt", "a\r\n\r\n"}, {"2.txt", "b\r\n\r\n"}},
         "合并完成，共合并2个邮箱。没有发现重复的邮箱。" + kOpenMerged,
         "a\r\nb\r\n"},
        {kCaseBlindNames ? ".TXT is an input, .xls is not, the merged file in other case is none"
                         : ".TXT and a merged file's name in other case are inputs, .xls is not",
         {{"1.TXT", "a\r\n"}, {"2.xls", "c\r\n"}, {"allemail.txt", "b\r\na\r\n"}},
         (kCaseBlindNames ? "合并完成，共合并1个邮箱。没有发现重复的邮箱。"
                          : "合并完成，共合并2个邮箱。已自动为你去除了1个重复的邮箱。") +
             kOpenMerged,
         kCaseBlindNames ? "a\r\n" : "a\r\nb\r\n"},
        {"only empty lines",
         {{"1.txt", "\r\n"}, {"2.txt", ""}},
         "合并完成，共合并0个邮箱。没有发现重复的邮箱。" + kOpenMerged,
         ""},
    };
    for (const auto& c : cases) {
        World world;
        for (const File& file : c.files) {
            world.put(kEmailFolder, file.name, file.bytes);
        }
        world.commands.MnuHebing();
        EXPECT_EQ(world.dialogs.texts(), std::vector<std::string>{c.shown}) << c.what;
        expectCaptions(world.dialogs);
        if (c.merged) {
            EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), *c.merged) << c.what;
        } else {
            EXPECT_FALSE(world.has(kEmailFolder, "AllEmail.txt")) << c.what;
        }
        EXPECT_TRUE(world.launcher.launches.empty()) << c.what;
    }
}

TEST(MergeCommand, MissingEmailFolderHasNoFiles) {
    World world;
    fs::remove_all(pathFromUtf8(world.folder(kEmailFolder)));
    world.commands.MnuHebing();
    world.commands.Mnu_Convert();
    EXPECT_EQ(world.dialogs.texts(),
              (std::vector<std::string>{"文件夹中没有文件", "文件夹中没有文件"}));
    EXPECT_FALSE(fs::exists(pathFromUtf8(world.folder(kEmailFolder))));
}

TEST(MergeCommand, YesOpensTheMergedFileAndNoLeavesItWritten) {
    for (const bool yes : {true, false}) {
        World world;
        world.put(kEmailFolder, "1.txt", "a\r\n");
        world.put(kEmailFolder, "2.txt", "b\r\n");
        world.dialogs.answers = {yes};
        world.commands.MnuHebing();
        EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), "a\r\nb\r\n");
        EXPECT_EQ(world.busy, (std::vector<bool>{true, false}));
        const auto expected = yes ? std::vector<FakeLauncher::Launch>{openedInEditor(
                                        world.path(kEmailFolder, "AllEmail.txt"))}
                                  : std::vector<FakeLauncher::Launch>{};
        EXPECT_EQ(world.launcher.launches, expected);
        EXPECT_FALSE(world.commands.running());
    }
}

TEST(MergeCommand, InputThatCannotBeReadIsSkippedAndNamed) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    world.put(kEmailFolder, "3.txt", "c\r\na\r\n");
    world.atFirstPump([&] { fs::remove(pathFromUtf8(world.path(kEmailFolder, "2.txt"))); });
    world.commands.MnuHebing();
    EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), "a\r\nc\r\n");
    EXPECT_EQ(world.dialogs.texts(),
              std::vector<std::string>{
                  "合并完成，共合并2个邮箱。已自动为你去除了1个重复的邮箱。\r以下文件无法读取，"
                  "已跳过：\r2.txt" +
                  kOpenMerged});
}

TEST(MergeCommand, InputThatTurnsIntoAFolderOrALinkToNothingIsSkippedAndNamed) {
    const struct {
        const char* what;
        std::function<void(const World&)> spoil;
    } cases[] = {
        {"a folder",
         [](const World& world) {
             const fs::path input = pathFromUtf8(world.path(kEmailFolder, "2.txt"));
             fs::remove(input);
             fs::create_directory(input);
         }},
#ifndef _WIN32
        {"a link whose file is gone",
         [](const World& world) { fs::remove(world.app.path() / "elsewhere" / "2.txt"); }},
#endif
    };
    for (const auto& c : cases) {
        World world;
        world.put(kEmailFolder, "1.txt", "a\r\n");
        fs::create_directory(world.app.path() / "elsewhere");
        writeBytes(world.app.path() / "elsewhere" / "2.txt", "b\r\n");
#ifdef _WIN32
        // Symbolic links need a privilege on Windows that ordinary users lack, and a hard link
        // cannot dangle: there the input is a plain file and only a folder can take its place.
        world.put(kEmailFolder, "2.txt", "b\r\n");
#else
        fs::create_symlink(world.app.path() / "elsewhere" / "2.txt",
                           pathFromUtf8(world.path(kEmailFolder, "2.txt")));
#endif
        world.put(kEmailFolder, "3.txt", "c\r\na\r\n");
        world.atFirstPump([&] { c.spoil(world); });
        world.commands.MnuHebing();
        EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), "a\r\nc\r\n") << c.what;
        EXPECT_EQ(world.dialogs.texts(),
                  std::vector<std::string>{
                      "合并完成，共合并2个邮箱。已自动为你去除了1个重复的邮箱。\r以下文件无法读取，"
                      "已跳过：\r2.txt" +
                      kOpenMerged})
            << c.what;
    }
}

TEST(MergeCommand, MergedFileThatCannotBeWrittenIsReported) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    fs::create_directory(pathFromUtf8(world.path(kEmailFolder, "AllEmail.txt")));
    world.commands.MnuHebing();
    EXPECT_EQ(
        world.dialogs.texts(),
        std::vector<std::string>{"无法写入文件“AllEmail.txt”。请检查磁盘空间和文件夹的权限。"});
    expectCaptions(world.dialogs);
    EXPECT_EQ(world.busy, (std::vector<bool>{true, false}));
}

TEST(MergeCommand, NeverWritesThroughALinkIntoAnInput) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\na\r\n");
    fs::create_hard_link(pathFromUtf8(world.path(kEmailFolder, "1.txt")),
                         pathFromUtf8(world.path(kEmailFolder, "AllEmail.txt")));
    world.commands.MnuHebing();
    EXPECT_EQ(world.read(kEmailFolder, "1.txt"), "a\r\na\r\n");
    EXPECT_EQ(world.dialogs.texts(),
              std::vector<std::string>{"文件“AllEmail.txt”和要读取的文件“1.txt”是同一个文件，"
                                       "为了不改动原文件，没有写入。"});
}

TEST(MergeCommand, LetsEventsRunAboutEveryFifteenMillisecondsNotAfterEveryLine) {
    World world;
    std::string big;
    constexpr int kLines = 200'000;
    for (int i = 0; i < kLines; ++i) {
        big += std::to_string(i % 150'000) + "@qq.com\r\n";
    }
    world.put(kEmailFolder, "1.txt", big);
    world.put(kEmailFolder, "2.txt", "x@qq.com\r\n");
    world.commands.MnuHebing();

    const auto& pumps = world.clock.pumps;
    ASSERT_GE(pumps.size(), 10u);
    // Not more often than every 10 ms, apart from the one after each of the two files.
    EXPECT_LE(pumps.size(), static_cast<std::size_t>(pumps.back() / 10 + 2));
    for (std::size_t i = 1; i < pumps.size(); ++i) {
        EXPECT_LE(pumps[i] - pumps[i - 1], FileCommands::kPumpIntervalMs + 2) << i;
    }
    EXPECT_EQ(
        world.dialogs.texts(),
        std::vector<std::string>{
            "合并完成，共合并150001个邮箱。已自动为你去除了50000个重复的邮箱。" + kOpenMerged});
}

TEST(MergeCommand, ClosingTheWindowStopsAtOnceAndKeepsTheOldMergedFile) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    world.put(kEmailFolder, "AllEmail.txt", "old\r\n");
    world.atFirstPump([&] { world.life.close(); });
    world.commands.MnuHebing();
    EXPECT_EQ(world.clock.pumps.size(), 1u);
    EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), "old\r\n");
    EXPECT_TRUE(world.dialogs.shown.empty());
    // The window may be gone: not even the pointer is put back.
    EXPECT_EQ(world.busy, std::vector<bool>{true});
}

TEST(FileCommands, SecondCommandWhileOneRunsOnlyBeeps) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    world.atFirstPump([&] {
        world.commands.MnuHebing();
        world.commands.Mnu_Convert();
        world.commands.Mnu_tool_ConverTtoSingleLine();
        world.commands.Mnu_tool_ConverTtoMutiLine();
        world.commands.Mnu_tool_Merger();
        world.commands.Mnu_tool_split();
    });
    world.commands.MnuHebing();
    EXPECT_EQ(world.dialogs.beeps, 6);
    EXPECT_TRUE(world.dialogs.pickerCaptions.empty());
    EXPECT_EQ(world.dialogs.shown.size(), 1u);
    EXPECT_FALSE(world.has(kSingleLineFolder, "1.txt"));
    EXPECT_FALSE(world.commands.running());

    world.commands.MnuHebing();
    EXPECT_EQ(world.dialogs.beeps, 6);
    EXPECT_EQ(world.dialogs.shown.size(), 2u);
}

TEST(OpenMergedCommand, OpensOnlyTheExactMergedFile) {
    const struct {
        const char* file;
        bool launchWorks;
        std::vector<std::string> shown;
        bool opened;
    } cases[] = {
        {"AllEmail.txt", true, {}, true},
        {"allemail.txt", true,
         kCaseBlindNames ? std::vector<std::string>{} : std::vector<std::string>{"尚未合并"},
         kCaseBlindNames},
        {nullptr, true, {"尚未合并"}, false},
        {"AllEmail.txt", false, {"无法打开文件“AllEmail.txt”。"}, true},
    };
    for (const auto& c : cases) {
        World world;
        if (c.file) {
            world.put(kEmailFolder, c.file, "a\r\n");
        }
        world.launcher.succeeds = c.launchWorks;
        world.commands.Mnu_HebingEmail();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << (c.file ? c.file : "none");
        expectCaptions(world.dialogs);
        const auto expected = c.opened ? std::vector<FakeLauncher::Launch>{openedInEditor(
                                             world.path(kEmailFolder, "AllEmail.txt"))}
                                       : std::vector<FakeLauncher::Launch>{};
        EXPECT_EQ(world.launcher.launches, expected);
    }
}

// File menu: single-line form.

const std::string kConvertQuestion = "要把邮箱提取结果转换成分号分割并连续排列的形式吗？";
const std::string kConverted =
    "转换完毕！请点击“文件”菜单的子菜单“打开不换行格式邮箱提取结果”查看。";

TEST(ConvertCommand, WritesEveryAddressFileOnOneLineAndAgainTheSame) {
    World world;
    world.put(kEmailFolder, "1群成员QQ邮箱.txt", "a@qq.com\r\nb@qq.com\r\n\r\n");
    world.put(kEmailFolder, "AllEmail.txt", "a@qq.com\r\nb@qq.com\r\n");
    world.put(kEmailFolder, "e.TXT", "");
    world.put(kEmailFolder, "x.xls", "q\r\n");
    world.put(kSingleLineFolder, "1群成员QQ邮箱.txt", "stale\r\n");
    for (int run = 0; run < 2; ++run) {
        world.dialogs.answers = {true};
        world.commands.Mnu_Convert();
        EXPECT_EQ(world.read(kSingleLineFolder, "1群成员QQ邮箱.txt"), "a@qq.com;b@qq.com;;\r\n");
        EXPECT_EQ(world.read(kSingleLineFolder, "AllEmail.txt"), "a@qq.com;b@qq.com;\r\n");
        EXPECT_EQ(world.read(kSingleLineFolder, "e.TXT"), "\r\n");
        EXPECT_FALSE(world.has(kSingleLineFolder, "x.xls"));
    }
    EXPECT_EQ(world.read(kEmailFolder, "1群成员QQ邮箱.txt"), "a@qq.com\r\nb@qq.com\r\n\r\n");
    EXPECT_EQ(world.dialogs.texts(), (std::vector<std::string>{kConvertQuestion, kConverted,
                                                               kConvertQuestion, kConverted}));
    expectCaptions(world.dialogs);
    EXPECT_EQ(world.busy, (std::vector<bool>{true, false, true, false}));
}

TEST(ConvertCommand, NoAnswerOrNothingToConvertWritesNothing) {
    const struct {
        const char* what;
        bool hasFile;
        bool removeSingleLineFolder;
        std::vector<std::string> shown;
    } cases[] = {
        {"answered No", true, false, {kConvertQuestion}},
        {"no address file", false, false, {"文件夹中没有文件"}},
        {"no single-line folder",
         true,
         true,
         {"找不到存放不换行格式的文件夹“QQ群成员邮箱(不换行格式)”，请重新启动本程序后再转换。"}},
    };
    for (const auto& c : cases) {
        World world;
        if (c.hasFile) {
            world.put(kEmailFolder, "1.txt", "a\r\n");
        }
        if (c.removeSingleLineFolder) {
            fs::remove_all(pathFromUtf8(world.folder(kSingleLineFolder)));
        }
        const std::set<std::string> before = world.allFiles();
        world.commands.Mnu_Convert();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.allFiles(), before) << c.what;
        EXPECT_EQ(fs::exists(pathFromUtf8(world.folder(kSingleLineFolder))),
                  !c.removeSingleLineFolder)
            << c.what;
    }
}

TEST(ConvertCommand, NamesFilesItCouldNotReadOrWrite) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    world.put(kEmailFolder, "3.txt", "c\r\n");
    fs::create_directory(pathFromUtf8(world.path(kSingleLineFolder, "2.txt")));
    world.atFirstPump([&] { fs::remove(pathFromUtf8(world.path(kEmailFolder, "3.txt"))); });
    world.dialogs.answers = {true};
    world.commands.Mnu_Convert();
    EXPECT_EQ(world.read(kSingleLineFolder, "1.txt"), "a;\r\n");
    EXPECT_EQ(world.dialogs.texts(),
              (std::vector<std::string>{kConvertQuestion,
                                        kConverted + "\r以下文件无法读取，已跳过：\r3.txt" +
                                            "\r以下文件无法写入，原来的文件没有改动：\r2.txt"}));
}

TEST(OpenSingleLineCommand, OpensTheFolderOnlyWhenItHoldsAFile) {
    const struct {
        const char* what;
        bool removeFolder;
        bool putFile;
        bool opened;
    } cases[] = {
        {"missing folder", true, false, false},
        {"empty folder", false, false, false},
        {"folder with a file", false, true, true},
    };
    for (const auto& c : cases) {
        World world;
        if (c.removeFolder) {
            fs::remove_all(pathFromUtf8(world.folder(kSingleLineFolder)));
        }
        if (c.putFile) {
            world.put(kSingleLineFolder, "1.txt", "a;\r\n");
        }
        world.commands.Mnu_OpenBuhuanhang();
        EXPECT_EQ(world.dialogs.texts(),
                  c.opened ? std::vector<std::string>{} : std::vector<std::string>{"尚未转换"})
            << c.what;
        const auto expected =
            c.opened
                ? std::vector<FakeLauncher::Launch>{{"folder", world.folder(kSingleLineFolder), {}}}
                : std::vector<FakeLauncher::Launch>{};
        EXPECT_EQ(world.launcher.launches, expected) << c.what;
    }
}

// File menu: result folders.

TEST(ResultFolderViewers, OpenTheirFolderAndClearOnlyTheSheetFoldersOfText) {
    const struct {
        void (FileCommands::*open)();
        std::string_view folder;
        bool withSeparator;
        bool clears;
    } cases[] = {
        {&FileCommands::openemail, kEmailFolder, true, false},
        {&FileCommands::openQQ, kNumberFolder, false, false},
        {&FileCommands::openQQnickname, kCardFolder, false, false},
        {&FileCommands::openQQnicknameExcel, kEmailSheetFolder, false, true},
        {&FileCommands::openQQhaoExcel_Click, kNumberSheetFolder, false, true},
    };
    const std::string_view viewed[] = {kEmailFolder, kNumberFolder, kCardFolder, kEmailSheetFolder,
                                       kNumberSheetFolder};
    for (const auto& c : cases) {
        World world;
        for (const std::string_view folder : viewed) {
            world.put(folder, "1群成员.txt", "a\r\n");
            world.put(folder, "2.TXT", "a\r\n");
            world.put(folder, "1群成员.xls", "a\r\n");
            world.put(folder, "3.txt.bak", "a\r\n");
            fs::create_directory(pathFromUtf8(world.path(folder, "sub")));
            world.put(folder, "sub/4.txt", "a\r\n");
        }
        std::set<std::string> expected = world.allFiles();
        if (c.clears) {
            expected.erase(world.path(c.folder, "1群成员.txt").substr(world.app.str().size() + 1));
            expected.erase(world.path(c.folder, "2.TXT").substr(world.app.str().size() + 1));
        }
        (world.commands.*c.open)();
        EXPECT_EQ(world.allFiles(), expected) << c.folder;
        const std::string target =
            world.folder(c.folder) + (c.withSeparator ? std::string(1, kNativeSeparator) : "");
        EXPECT_EQ(world.launcher.launches,
                  (std::vector<FakeLauncher::Launch>{{"folder", target, {}}}))
            << c.folder;
        EXPECT_TRUE(world.dialogs.shown.empty());
    }
}

// Tools menu.

struct Picked : World {
    Picked() { fs::create_directory(app.path() / "mine"); }
    std::string mine(std::string_view name) const { return path("mine", name); }
    void putMine(std::string_view name, std::string_view bytes) const { put("mine", name, bytes); }
    std::string readMine(std::string_view name) const { return read("mine", name); }
};

TEST(ToolConversions, WriteTheOtherFormBesideThePickedFile) {
    const struct {
        void (FileCommands::*convert)();
        std::string input;
        std::string outputName;
        std::string output;
        std::string report;
    } cases[] = {
        {&FileCommands::Mnu_tool_ConverTtoSingleLine, "a@qq.com\r\nb@qq.com\r\n\r\n",
         "list(单行).txt", "a@qq.com;b@qq.com;;\r\n", "转换完毕！已保存为“list(单行).txt”。"},
        {&FileCommands::Mnu_tool_ConverTtoMutiLine, "a@qq.com;b@qq.com;;\r\n", "list(多行).txt",
         "a@qq.com\r\nb@qq.com\r\n", "转换完毕，共2个邮箱。已保存为“list(多行).txt”。"},
    };
    for (const auto& c : cases) {
        Picked world;
        world.putMine("list.txt", c.input);
        world.dialogs.filesToOpen = {{world.mine("list.txt")}};
        world.dialogs.answers = {true};
        (world.commands.*c.convert)();
        EXPECT_EQ(world.readMine(c.outputName), c.output);
        EXPECT_EQ(world.readMine("list.txt"), c.input);
        EXPECT_EQ(world.dialogs.texts(),
                  std::vector<std::string>{c.report + "\r是否直接打开转换后的文件？"});
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.launcher.launches,
                  std::vector<FakeLauncher::Launch>{openedInEditor(world.mine(c.outputName))});
    }
}

TEST(ToolConversions, RefuseWhatTheyCannotDoAndNeverTouchTheInput) {
    enum class Setup { Cancel, Gone, NoAddress, OutputLinksToInput };
    const struct {
        const char* what;
        Setup setup;
        void (FileCommands::*convert)();
        std::vector<std::string> shown;
    } cases[] = {
        {"picker cancelled", Setup::Cancel, &FileCommands::Mnu_tool_ConverTtoSingleLine, {}},
        {"file gone",
         Setup::Gone,
         &FileCommands::Mnu_tool_ConverTtoMutiLine,
         {"无法读取文件“gone.txt”。"}},
        {"no address",
         Setup::NoAddress,
         &FileCommands::Mnu_tool_ConverTtoMutiLine,
         {"文件“list.txt”中没有找到邮箱。"}},
        {"output is a link to the input",
         Setup::OutputLinksToInput,
         &FileCommands::Mnu_tool_ConverTtoSingleLine,
         {"文件“list(单行).txt”和要读取的文件“list."
          "txt”是同一个文件，为了不改动原文件，没有写入。"}},
    };
    for (const auto& c : cases) {
        Picked world;
        world.putMine("list.txt", c.setup == Setup::NoAddress ? " ;;\r\n" : "a\r\n");
        if (c.setup == Setup::OutputLinksToInput) {
#ifdef _WIN32
            // Symbolic links need a privilege on Windows that ordinary users lack; a hard link
            // is the link anyone can make there.
            fs::create_hard_link(pathFromUtf8(world.mine("list.txt")),
                                 pathFromUtf8(world.mine("list(单行).txt")));
#else
            fs::create_symlink("list.txt", pathFromUtf8(world.mine("list(单行).txt")));
#endif
        }
        if (c.setup != Setup::Cancel) {
            world.dialogs.filesToOpen = {
                {world.mine(c.setup == Setup::Gone ? "gone.txt" : "list.txt")}};
        }
        const std::set<std::string> before = world.allFiles();
        (world.commands.*c.convert)();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.allFiles(), before) << c.what;
        EXPECT_EQ(world.readMine("list.txt"), c.setup == Setup::NoAddress ? " ;;\r\n" : "a\r\n")
            << c.what;
        EXPECT_TRUE(world.launcher.launches.empty()) << c.what;
    }
}

TEST(ToolMerger, MergesThePickedFilesIntoTheNamedFile) {
    Picked world;
    world.putMine("a.txt", "1@qq.com\r\n2@qq.com\r\n");
    world.putMine("b.txt", "2@qq.com\r\n3@qq.com\r\n\r\n");
    world.dialogs.filesToOpen = {{world.mine("b.txt"), world.mine("a.txt")}};
    world.dialogs.filesToSave = {world.mine("合并的邮箱.txt")};
    world.dialogs.answers = {true};
    world.commands.Mnu_tool_Merger();
    EXPECT_EQ(world.readMine("合并的邮箱.txt"), "2@qq.com\r\n3@qq.com\r\n1@qq.com\r\n");
    EXPECT_EQ(world.dialogs.texts(),
              std::vector<std::string>{"合并完成，共合并3个邮箱。已自动为你去除了1个重复的邮箱。" +
                                       kOpenMerged});
    EXPECT_EQ(world.launcher.launches,
              std::vector<FakeLauncher::Launch>{openedInEditor(world.mine("合并的邮箱.txt"))});
    EXPECT_EQ(world.busy, (std::vector<bool>{true, false}));
}

TEST(ToolMerger, RefusesToOverwriteAnInputAndNamesUnreadableFiles) {
    const struct {
        const char* what;
        std::vector<std::string> picked;
        std::optional<std::string> target;
        std::vector<std::string> shown;
        std::optional<std::string> merged;
    } cases[] = {
        {"target is an input",
         {"a.txt", "b.txt"},
         "b.txt",
         {"不能把合并结果保存到要合并的文件“b.txt”中，请另选一个文件名。"},
         std::nullopt},
        {"target is an input spelled another way",
         {"a.txt", "b.txt"},
         "./a.txt",
         {"不能把合并结果保存到要合并的文件“a.txt”中，请另选一个文件名。"},
         std::nullopt},
        {"save cancelled", {"a.txt"}, std::nullopt, {}, std::nullopt},
        {"one input gone",
         {"a.txt", "gone.txt"},
         "out.txt",
         {"合并完成，共合并1个邮箱。没有发现重复的邮箱。\r以下文件无法读取，已跳过：\rgone.txt" +
          kOpenMerged},
         "a\r\n"},
        {"every input gone",
         {"gone.txt", "lost.txt"},
         "out.txt",
         {"没有合并：选择的文件都无法读取。\r无法读取的文件：\rgone.txt\rlost.txt"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        Picked world;
        world.putMine("a.txt", "a\r\n");
        world.putMine("b.txt", "b\r\n");
        std::vector<std::string> picked;
        for (const std::string& name : c.picked) {
            picked.push_back(world.mine(name));
        }
        world.dialogs.filesToOpen = {picked};
        world.dialogs.filesToSave = {c.target ? std::optional(world.mine(*c.target))
                                              : std::nullopt};
        world.commands.Mnu_tool_Merger();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.readMine("a.txt"), "a\r\n") << c.what;
        EXPECT_EQ(world.readMine("b.txt"), "b\r\n") << c.what;
        if (c.merged) {
            EXPECT_EQ(world.readMine("out.txt"), *c.merged) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(pathFromUtf8(world.mine("out.txt")))) << c.what;
        }
    }
}

TEST(ToolSplit, CutsThePickedFileIntoNumberedFilesBesideIt) {
    Picked world;
    world.putMine("list.txt", "a\r\nb\r\n\r\nc\r\nd\r\ne\r\n\r\n");
    world.dialogs.filesToOpen = {{world.mine("list.txt")}};
    world.dialogs.numbers = {2};
    world.dialogs.answers = {true};
    world.commands.Mnu_tool_split();
    EXPECT_EQ(world.readMine("list_1.txt"), "a\r\nb\r\n");
    EXPECT_EQ(world.readMine("list_2.txt"), "c\r\nd\r\n");
    EXPECT_EQ(world.readMine("list_3.txt"), "e\r\n");
    EXPECT_FALSE(fs::exists(pathFromUtf8(world.mine("list_4.txt"))));
    EXPECT_EQ(world.readMine("list.txt"), "a\r\nb\r\n\r\nc\r\nd\r\ne\r\n\r\n");
    ASSERT_EQ(world.dialogs.shown.size(), 2u);
    EXPECT_EQ(world.dialogs.shown[0].text,
              "文件“list.txt”中共有5个邮箱。\r每个文件保存多少个邮箱？");
    EXPECT_EQ(world.dialogs.shown[0].caption, kTitle);
    EXPECT_EQ(world.dialogs.shown[1].text,
              "分割完毕！共分成3个文件：“list_1.txt”至“list_3.txt”。\r是否打开所在的文件夹？");
    EXPECT_EQ(world.dialogs.shown[1].caption, kAsk);
    EXPECT_EQ(world.launcher.launches,
              (std::vector<FakeLauncher::Launch>{{"folder", world.folder("mine"), {}}}));
}

TEST(ToolSplit, NothingToSplitWritesNothing) {
    const struct {
        const char* what;
        std::string content;
        std::optional<int> perFile;
        std::vector<std::string> shown;
    } cases[] = {
        {"one address", "a\r\n\r\n", 2, {"文件“list.txt”中只有1个邮箱，不需要分割。"}},
        {"number cancelled",
         "a\r\nb\r\nc\r\n",
         std::nullopt,
         {"文件“list.txt”中共有3个邮箱。\r每个文件保存多少个邮箱？"}},
        {"parts as large as the file",
         "a\r\nb\r\nc\r\n",
         3,
         {"文件“list.txt”中共有3个邮箱。\r每个文件保存多少个邮箱？",
          "文件“list.txt”中只有3个邮箱，不需要分割。"}},
    };
    for (const auto& c : cases) {
        Picked world;
        world.putMine("list.txt", c.content);
        world.dialogs.filesToOpen = {{world.mine("list.txt")}};
        world.dialogs.numbers = {c.perFile};
        const std::set<std::string> before = world.allFiles();
        world.commands.Mnu_tool_split();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        EXPECT_EQ(world.allFiles(), before) << c.what;
    }
}

// A read-only disk: every command that writes says which file it could not write, and every
// file stays as it was.
TEST(FileCommandsOnAReadOnlyDisk, SayWhatTheyCouldNotWriteAndChangeNothing) {
    const std::string checkDisk = "请检查磁盘空间和文件夹的权限。";
    const struct {
        void (FileCommands::*command)();
        std::vector<std::string> picked;
        std::optional<std::string> saveAs;
        std::vector<std::string> shown;
    } cases[] = {
        {&FileCommands::MnuHebing,
         {},
         std::nullopt,
         {"无法写入文件“AllEmail.txt”。原来的文件没有改动。" + checkDisk}},
        {&FileCommands::Mnu_Convert,
         {},
         std::nullopt,
         {kConvertQuestion, kConverted + "\r以下文件无法写入，原来的文件没有改动：\r1.txt\r2.txt"
                                         "\rAllEmail.txt"}},
        {&FileCommands::Mnu_tool_ConverTtoSingleLine,
         {"list.txt"},
         std::nullopt,
         {"无法写入文件“list(单行).txt”。原来的文件没有改动。" + checkDisk}},
        {&FileCommands::Mnu_tool_ConverTtoMutiLine,
         {"list.txt"},
         std::nullopt,
         {"无法写入文件“list(多行).txt”。" + checkDisk}},
        {&FileCommands::Mnu_tool_Merger,
         {"list.txt", "other.txt"},
         "list(单行).txt",
         {"无法写入文件“list(单行).txt”。原来的文件没有改动。" + checkDisk}},
        {&FileCommands::Mnu_tool_split,
         {"list.txt"},
         std::nullopt,
         {"文件“list.txt”中共有3个邮箱。\r每个文件保存多少个邮箱？",
          "无法写入文件“list_1.txt”。" + checkDisk}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.back());
        Picked world;
        world.put(kEmailFolder, "1.txt", "a\r\n");
        world.put(kEmailFolder, "2.txt", "b\r\n");
        world.put(kEmailFolder, "AllEmail.txt", "a\r\n");
        world.put(kSingleLineFolder, "1.txt", "a;\r\n");
        world.putMine("list.txt", "a\r\nb\r\nc\r\n");
        world.putMine("other.txt", "d;e;\r\n");
        world.putMine("list(单行).txt", "earlier\r\n");
        std::vector<std::string> picked;
        for (const std::string& name : c.picked) {
            picked.push_back(world.mine(name));
        }
        world.dialogs.filesToOpen = {picked};
        world.dialogs.filesToSave = {c.saveAs ? std::optional(world.mine(*c.saveAs))
                                              : std::nullopt};
        world.dialogs.numbers = {1};
        world.dialogs.answers = {true};
        const auto before = filesUnder(world.app.path());

        const ReadOnlyDisk readOnly;
        (world.commands.*c.command)();

        EXPECT_EQ(world.dialogs.texts(), c.shown);
        EXPECT_EQ(world.dialogs.shown.back().caption, kTitle);
        EXPECT_EQ(filesUnder(world.app.path()), before);
        EXPECT_TRUE(world.launcher.launches.empty());
        EXPECT_FALSE(world.commands.running());
    }
}

}  // namespace
