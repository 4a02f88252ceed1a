/*
 * Runs the File menu's commands on real files in a temporary application folder, with dialogs,
 * launcher and clock replaced by fakes. A test fills the result folders, queues the answers the
 * user would give, calls a command, and then compares the box texts, the bytes on disk and the
 * recorded launches. Where something has to go wrong halfway, a hook on the first pump changes the
 * folder or closes the window while the command is running. Several expectations depend on whether
 * file names ignore letter case on the platform.
 */
#include "tools/FileMenuCommands.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileCommandWorld.h"

namespace fs = std::filesystem;

namespace {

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
        // The expected bytes of AllEmail.txt; nullopt means that the file must not exist
        // afterwards, while an empty string means a merge that found no address.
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
        {World::kCaseBlindNames
             ? ".TXT is an input, .xls is not, the merged file in other case is none"
             : ".TXT and a merged file's name in other case are inputs, .xls is not",
         {{"1.TXT", "a\r\n"}, {"2.xls", "c\r\n"}, {"allemail.txt", "b\r\na\r\n"}},
         (World::kCaseBlindNames ? "合并完成，共合并1个邮箱。没有发现重复的邮箱。"
                                 : "合并完成，共合并2个邮箱。已自动为你去除了1个重复的邮箱。") +
             kOpenMerged,
         World::kCaseBlindNames ? "a\r\n" : "a\r\nb\r\n"},
        {"only empty lines",
         {{"1.txt", "\r\n"}, {"2.txt", ""}},
         "合并完成，共合并0个邮箱。没有发现重复的邮箱。" + kOpenMerged,
         ""},
    };
    // An earlier AllEmail.txt is never read as input, yet its presence lets a single address file
    // be merged. In that case the lines b, a, b and a blank one give b and a in order of first
    // appearance: 2 addresses, 1 repeat, and the blank line is not counted.
    for (const auto& c : cases) {
        World world;
        for (const File& file : c.files) {
            world.put(kEmailFolder, file.name, file.bytes);
        }
        world.fileMenu.mergeAddressFiles();
        EXPECT_EQ(world.dialogs.texts(), std::vector<std::string>{c.shown}) << c.what;
        expectCaptions(world.dialogs);
        if (c.merged) {
            EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), *c.merged) << c.what;
        } else {
            EXPECT_FALSE(world.has(kEmailFolder, "AllEmail.txt")) << c.what;
        }
        // No answer was queued for the question whether to open the merged file, so nothing may be
        // opened.
        EXPECT_TRUE(world.launcher.launches.empty()) << c.what;
    }
}

TEST(MergeCommand, MissingEmailFolderHasNoFiles) {
    World world;
    // The world creates the result folders itself, so the missing one has to be removed first.
    fs::remove_all(pathFromUtf8(world.folder(kEmailFolder)));
    world.fileMenu.mergeAddressFiles();
    world.fileMenu.convertToSingleLines();
    EXPECT_EQ(world.dialogs.texts(),
              (std::vector<std::string>{"文件夹中没有文件", "文件夹中没有文件"}));
    // Neither command may bring the folder back as a side effect of looking into it.
    EXPECT_FALSE(fs::exists(pathFromUtf8(world.folder(kEmailFolder))));
}

TEST(MergeCommand, YesOpensTheMergedFileAndNoLeavesItWritten) {
    for (const bool yes : {true, false}) {
        World world;
        world.put(kEmailFolder, "1.txt", "a\r\n");
        world.put(kEmailFolder, "2.txt", "b\r\n");
        world.dialogs.answers = {yes};
        world.fileMenu.mergeAddressFiles();
        // The question comes after the write, so the merged file is there whichever way it is
        // answered.
        EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), "a\r\nb\r\n");
        // The busy pointer is switched on once and off once.
        EXPECT_EQ(world.busy, (std::vector<bool>{true, false}));
        const auto expected = yes ? std::vector<FakeLauncher::Launch>{openedInEditor(
                                        world.path(kEmailFolder, "AllEmail.txt"))}
                                  : std::vector<FakeLauncher::Launch>{};
        EXPECT_EQ(world.launcher.launches, expected);
        EXPECT_FALSE(world.gate.running());
    }
}

TEST(MergeCommand, InputThatCannotBeReadIsSkippedAndNamed) {
    World world;
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    world.put(kEmailFolder, "3.txt", "c\r\na\r\n");
    // By the first pump the merge has already listed its inputs, so 2.txt is still expected and
    // its absence is reported instead of passing unnoticed.
    world.atFirstPump([&] { fs::remove(pathFromUtf8(world.path(kEmailFolder, "2.txt"))); });
    world.fileMenu.mergeAddressFiles();
    // The a of 3.txt repeats the one from 1.txt, which leaves a and c: 2 addresses and 1 repeat,
    // with nothing counted for the skipped file.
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
        // Called at the first pump, when 2.txt is already on the list of inputs but has not been
        // read.
        std::function<void(const World&)> spoil;
    } cases[] = {
        {"a folder",
         [](const World& world) {
             // Where 2.txt is a symbolic link, remove takes away the link and not the file it
             // points to, which frees the name for the folder.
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
        // The link's target lies outside the address folder, so that it is not an input in its own
        // right.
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
        world.fileMenu.mergeAddressFiles();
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
    // A folder under the merged file's name cannot be replaced by a file. As there is no earlier
    // file, the message does not say that one was left unchanged.
    fs::create_directory(pathFromUtf8(world.path(kEmailFolder, "AllEmail.txt")));
    world.fileMenu.mergeAddressFiles();
    EXPECT_EQ(
        world.dialogs.texts(),
        std::vector<std::string>{"无法写入文件“AllEmail.txt”。请检查磁盘空间和文件夹的权限。"});
    expectCaptions(world.dialogs);
    // The pointer is put back after a failed write too.
    EXPECT_EQ(world.busy, (std::vector<bool>{true, false}));
}

TEST(MergeCommand, NeverWritesThroughALinkIntoAnInput) {
    World world;
    // The address is repeated on purpose: a merge written through the link would shorten 1.txt to
    // a single line, and the comparison below would show it.
    world.put(kEmailFolder, "1.txt", "a\r\na\r\n");
    // Both names now stand for the same file. The existing AllEmail.txt also keeps the command
    // from answering that a single file needs no merging.
    fs::create_hard_link(pathFromUtf8(world.path(kEmailFolder, "1.txt")),
                         pathFromUtf8(world.path(kEmailFolder, "AllEmail.txt")));
    world.fileMenu.mergeAddressFiles();
    EXPECT_EQ(world.read(kEmailFolder, "1.txt"), "a\r\na\r\n");
    EXPECT_EQ(world.dialogs.texts(),
              std::vector<std::string>{"文件“AllEmail.txt”和要读取的文件“1.txt”是同一个文件，"
                                       "为了不改动原文件，没有写入。"});
}

TEST(MergeCommand, LetsEventsRunAboutEveryFifteenMillisecondsNotAfterEveryLine) {
    World world;
    std::string big;
    constexpr int kLines = 200'000;
    // The numbers run from 0 to 149999 and then start over, so the last 50000 lines repeat the
    // first 50000. With the one address of 2.txt that makes 150001 different addresses.
    for (int i = 0; i < kLines; ++i) {
        big += std::to_string(i % 150'000) + "@qq.com\r\n";
    }
    world.put(kEmailFolder, "1.txt", big);
    world.put(kEmailFolder, "2.txt", "x@qq.com\r\n");
    world.fileMenu.mergeAddressFiles();

    const auto& pumps = world.clock.pumps;
    // Makes sure that there are enough pumps for the checks of their spacing to mean something.
    ASSERT_GE(pumps.size(), 10u);
    // Not more often than every 10 ms, apart from the one after each of the two files.
    EXPECT_LE(pumps.size(), static_cast<std::size_t>(pumps.back() / 10 + 2));
    // The clock moves 1 ms with each reading, so a pump can come slightly after its interval is
    // over; the 2 ms allow for that.
    for (std::size_t i = 1; i < pumps.size(); ++i) {
        EXPECT_LE(pumps[i] - pumps[i - 1], CommandRun::kPumpIntervalMs + 2) << i;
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
    // Closing happens while events run, which is when a real window would receive it.
    world.atFirstPump([&] { world.life.close(); });
    world.fileMenu.mergeAddressFiles();
    // After the close the command must not let events run a second time.
    EXPECT_EQ(world.clock.pumps.size(), 1u);
    EXPECT_EQ(world.read(kEmailFolder, "AllEmail.txt"), "old\r\n");
    EXPECT_TRUE(world.dialogs.shown.empty());
    // The window may be gone: not even the pointer is put back.
    EXPECT_EQ(world.busy, std::vector<bool>{true});
}

TEST(OpenMergedCommand, OpensOnlyTheExactMergedFile) {
    const struct {
        // nullptr leaves the address folder empty.
        const char* file;
        bool launchWorks;
        std::vector<std::string> shown;
        // Whether a launch is attempted. It is true in the last case as well, where the launcher
        // records the call but reports failure and the user is told.
        bool opened;
    } cases[] = {
        {"AllEmail.txt", true, {}, true},
        {"allemail.txt", true,
         World::kCaseBlindNames ? std::vector<std::string>{} : std::vector<std::string>{"尚未合并"},
         World::kCaseBlindNames},
        {nullptr, true, {"尚未合并"}, false},
        {"AllEmail.txt", false, {"无法打开文件“AllEmail.txt”。"}, true},
    };
    for (const auto& c : cases) {
        World world;
        if (c.file) {
            world.put(kEmailFolder, c.file, "a\r\n");
        }
        world.launcher.succeeds = c.launchWorks;
        world.fileMenu.openMergedAddresses();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << (c.file ? c.file : "none");
        expectCaptions(world.dialogs);
        const auto expected = c.opened ? std::vector<FakeLauncher::Launch>{openedInEditor(
                                             world.path(kEmailFolder, "AllEmail.txt"))}
                                       : std::vector<FakeLauncher::Launch>{};
        EXPECT_EQ(world.launcher.launches, expected);
    }
}

// File menu: single-line form.

TEST(ConvertCommand, WritesEveryAddressFileOnOneLineAndAgainTheSame) {
    World world;
    world.put(kEmailFolder, "1群成员QQ邮箱.txt", "a@qq.com\r\nb@qq.com\r\n\r\n");
    world.put(kEmailFolder, "AllEmail.txt", "a@qq.com\r\nb@qq.com\r\n");
    world.put(kEmailFolder, "e.TXT", "");
    world.put(kEmailFolder, "x.xls", "q\r\n");
    world.put(kSingleLineFolder, "1群成员QQ邮箱.txt", "stale\r\n");
    // The second run finds its own output in place and must replace it, as the first replaced the
    // stale file, and not add to it.
    for (int run = 0; run < 2; ++run) {
        // Each run asks its question once, so the answer is queued anew.
        world.dialogs.answers = {true};
        world.fileMenu.convertToSingleLines();
        EXPECT_EQ(world.read(kSingleLineFolder, "1群成员QQ邮箱.txt"), "a@qq.com;b@qq.com;;\r\n");
        EXPECT_EQ(world.read(kSingleLineFolder, "AllEmail.txt"), "a@qq.com;b@qq.com;\r\n");
        EXPECT_EQ(world.read(kSingleLineFolder, "e.TXT"), "\r\n");
        EXPECT_FALSE(world.has(kSingleLineFolder, "x.xls"));
    }
    // The source keeps its line form.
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
        // Holds regular files only, so the single-line folder itself is checked separately at the
        // end of the loop.
        const std::set<std::string> before = world.allFiles();
        world.fileMenu.convertToSingleLines();
        // Without the single-line folder the command gives its message at once and does not ask
        // the question first.
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.allFiles(), before) << c.what;
        // A missing folder stays missing: the message asks for a restart, and the command does not
        // create the folder itself.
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
    // A folder in the place of the output makes the write of 2.txt fail, although its source can
    // be read.
    fs::create_directory(pathFromUtf8(world.path(kSingleLineFolder, "2.txt")));
    // 3.txt is already listed when it disappears, so it fails at reading. The two kinds of failure
    // are reported in separate lists, the unreadable files first.
    world.atFirstPump([&] { fs::remove(pathFromUtf8(world.path(kEmailFolder, "3.txt"))); });
    world.dialogs.answers = {true};
    world.fileMenu.convertToSingleLines();
    // One file's failure does not keep the others from being converted.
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
        world.fileMenu.openSingleLineFolder();
        // A missing folder and an empty one get the same answer, that nothing has been converted
        // yet.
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
        void (FileMenuCommands::*open)();
        std::string_view folder;
        // Whether the path handed to the launcher ends in a separator, as it does for the address
        // folder alone.
        bool withSeparator;
        // Whether opening the folder first deletes the text files directly inside it.
        bool clears;
    } cases[] = {
        {&FileMenuCommands::openAddressFolder, kEmailFolder, true, false},
        {&FileMenuCommands::openNumberFolder, kNumberFolder, false, false},
        {&FileMenuCommands::openCardFolder, kCardFolder, false, false},
        {&FileMenuCommands::openCardSheetFolder, kEmailSheetFolder, false, true},
        {&FileMenuCommands::openNumberSheetFolder, kNumberSheetFolder, false, true},
    };
    const std::string_view viewed[] = {kEmailFolder, kNumberFolder, kCardFolder, kEmailSheetFolder,
                                       kNumberSheetFolder};
    // All five folders get the same files in each case, so a command that cleared a folder other
    // than its own would be noticed.
    for (const auto& c : cases) {
        World world;
        for (const std::string_view folder : viewed) {
            world.put(folder, "1群成员.txt", "a\r\n");
            world.put(folder, "2.TXT", "a\r\n");
            world.put(folder, "1群成员.xls", "a\r\n");
            // Ends in .bak, so it has to stay although .txt is part of its name.
            world.put(folder, "3.txt.bak", "a\r\n");
            fs::create_directory(pathFromUtf8(world.path(folder, "sub")));
            // Clearing does not reach into subfolders: this file stays even in the folders that
            // are cleared.
            world.put(folder, "sub/4.txt", "a\r\n");
        }
        std::set<std::string> expected = world.allFiles();
        if (c.clears) {
            // allFiles gives paths relative to the application folder, so its path and the
            // separator after it are cut off. Both 1群成员.txt and 2.TXT go, as the ending is matched
            // without regard to letter case.
            expected.erase(world.path(c.folder, "1群成员.txt").substr(world.app.str().size() + 1));
            expected.erase(world.path(c.folder, "2.TXT").substr(world.app.str().size() + 1));
        }
        (world.fileMenu.*c.open)();
        EXPECT_EQ(world.allFiles(), expected) << c.folder;
        const std::string target =
            world.folder(c.folder) + (c.withSeparator ? std::string(1, kNativeSeparator) : "");
        EXPECT_EQ(world.launcher.launches,
                  (std::vector<FakeLauncher::Launch>{{"folder", target, {}}}))
            << c.folder;
        EXPECT_TRUE(world.dialogs.shown.empty());
    }
}

}  // namespace
