/*
 * Runs the tools that convert, merge and split address lists on real files, with scripted dialogs
 * and a recording launcher. A test puts files in place, queues the answers to the pickers and
 * questions, calls one command, then checks the files, the dialog texts and what was opened. The
 * answers must be queued before the command runs, since it asks while it works. Throughout, the
 * files picked as input must come out unchanged, and a refused command must leave no new file
 * behind.
 */
#include "tools/ToolsMenuCommands.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileCommandWorld.h"

namespace fs = std::filesystem;

namespace {

// Tools menu.

TEST(ToolConversions, WriteTheOtherFormBesideThePickedFile) {
    // To a single line, each line is followed by ";", so the empty third line of the input gives
    // the second ";" at the end, before the final line break. Back to lines, the empty pieces are
    // dropped, which leaves two addresses.
    const struct {
        void (ToolsMenuCommands::*convert)();
        std::string input;
        std::string outputName;
        std::string output;
        std::string report;
    } cases[] = {
        {&ToolsMenuCommands::convertPickedToSingleLine, "a@qq.com\r\nb@qq.com\r\n\r\n",
         "list(单行).txt", "a@qq.com;b@qq.com;;\r\n", "转换完毕！已保存为“list(单行).txt”。"},
        {&ToolsMenuCommands::convertPickedToLines, "a@qq.com;b@qq.com;;\r\n", "list(多行).txt",
         "a@qq.com\r\nb@qq.com\r\n", "转换完毕，共2个邮箱。已保存为“list(多行).txt”。"},
    };
    for (const auto& c : cases) {
        Picked world;
        world.putMine("list.txt", c.input);
        world.dialogs.filesToOpen = {{world.mine("list.txt")}};
        // Says yes to opening the result, which is what makes the launcher open the editor below.
        world.dialogs.answers = {true};
        (world.toolsMenu.*c.convert)();
        EXPECT_EQ(world.readMine(c.outputName), c.output);
        EXPECT_EQ(world.readMine("list.txt"), c.input);
        // The report and the question come in one dialog, joined by "\r".
        EXPECT_EQ(world.dialogs.texts(),
                  std::vector<std::string>{c.report + "\r是否直接打开转换后的文件？"});
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.launcher.launches,
                  std::vector<FakeLauncher::Launch>{openedInEditor(world.mine(c.outputName))});
    }
}

TEST(ToolConversions, RefuseWhatTheyCannotDoAndNeverTouchTheInput) {
    // The setup decides which files exist, what the picker returns and whether the output's name
    // is already taken by a link.
    enum class Setup { Cancel, Gone, NoAddress, OutputLinksToInput };
    const struct {
        const char* what;
        Setup setup;
        void (ToolsMenuCommands::*convert)();
        std::vector<std::string> shown;
    } cases[] = {
        {"picker cancelled", Setup::Cancel, &ToolsMenuCommands::convertPickedToSingleLine, {}},
        {"file gone",
         Setup::Gone,
         &ToolsMenuCommands::convertPickedToLines,
         {"无法读取文件“gone.txt”。"}},
        {"no address",
         Setup::NoAddress,
         &ToolsMenuCommands::convertPickedToLines,
         {"文件“list.txt”中没有找到邮箱。"}},
        {"output is a link to the input",
         Setup::OutputLinksToInput,
         &ToolsMenuCommands::convertPickedToSingleLine,
         {"文件“list(单行).txt”和要读取的文件“list."
          "txt”是同一个文件，为了不改动原文件，没有写入。"}},
    };
    for (const auto& c : cases) {
        Picked world;
        // The text for NoAddress holds only separators and blanks, so the file can be read but has
        // no address in it.
        world.putMine("list.txt", c.setup == Setup::NoAddress ? " ;;\r\n" : "a\r\n");
        if (c.setup == Setup::OutputLinksToInput) {
#ifdef _WIN32
            // Symbolic links need a privilege on Windows that ordinary users lack; a hard link
            // is the link anyone can make there.
            fs::create_hard_link(pathFromUtf8(world.mine("list.txt")),
                                 pathFromUtf8(world.mine("list(单行).txt")));
#else
            // The target is relative and so resolves beside the link. Writing to the output's name
            // would then change the input itself, which a comparison of the two names would not
            // reveal.
            fs::create_symlink("list.txt", pathFromUtf8(world.mine("list(单行).txt")));
#endif
        }
        // For a cancelled picker no answer is queued, and the command must end without any dialog.
        if (c.setup != Setup::Cancel) {
            world.dialogs.filesToOpen = {
                {world.mine(c.setup == Setup::Gone ? "gone.txt" : "list.txt")}};
        }
        // Taken after the setup, so the link counts as a file that was there before.
        const std::set<std::string> before = world.allFiles();
        (world.toolsMenu.*c.convert)();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        expectCaptions(world.dialogs);
        EXPECT_EQ(world.allFiles(), before) << c.what;
        // Comparing the files present would not show a rewritten input, so its content is checked
        // separately.
        EXPECT_EQ(world.readMine("list.txt"), c.setup == Setup::NoAddress ? " ;;\r\n" : "a\r\n")
            << c.what;
        EXPECT_TRUE(world.launcher.launches.empty()) << c.what;
    }
}

TEST(ToolMerger, MergesThePickedFilesIntoTheNamedFile) {
    Picked world;
    world.putMine("a.txt", "1@qq.com\r\n2@qq.com\r\n");
    world.putMine("b.txt", "2@qq.com\r\n3@qq.com\r\n\r\n");
    // b.txt is picked before a.txt, and the result keeps that order: 2 and 3 from b.txt, then 1
    // from a.txt, whose 2 is dropped as the one duplicate. The blank line in b.txt is not counted.
    world.dialogs.filesToOpen = {{world.mine("b.txt"), world.mine("a.txt")}};
    world.dialogs.filesToSave = {world.mine("合并的邮箱.txt")};
    world.dialogs.answers = {true};
    world.toolsMenu.mergePickedFiles();
    EXPECT_EQ(world.readMine("合并的邮箱.txt"), "2@qq.com\r\n3@qq.com\r\n1@qq.com\r\n");
    EXPECT_EQ(world.dialogs.texts(),
              std::vector<std::string>{"合并完成，共合并3个邮箱。已自动为你去除了1个重复的邮箱。" +
                                       kOpenMerged});
    EXPECT_EQ(world.launcher.launches,
              std::vector<FakeLauncher::Launch>{openedInEditor(world.mine("合并的邮箱.txt"))});
    // The busy state goes on once and off once; a command that left it on would lack the final
    // false.
    EXPECT_EQ(world.busy, (std::vector<bool>{true, false}));
}

// An input is recognised as the target by the file it leads to, not by its spelling: "./a.txt" is
// refused and reported as "a.txt". An input that can't be read is skipped and named, and the merge
// goes on with the others; only when none can be read is nothing written.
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
        // An empty optional stands for a cancelled save dialog, which must end the command without
        // a message.
        world.dialogs.filesToSave = {c.target ? std::optional(world.mine(*c.target))
                                              : std::nullopt};
        world.toolsMenu.mergePickedFiles();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        expectCaptions(world.dialogs);
        // Both inputs are checked in every row, also where one of them was chosen as the target.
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
    // Seven lines but five addresses, as blank lines don't count. With 2 to a file that makes
    // three files of 2, 2 and 1; counting the blank line after b would shift the later cuts.
    world.putMine("list.txt", "a\r\nb\r\n\r\nc\r\nd\r\ne\r\n\r\n");
    world.dialogs.filesToOpen = {{world.mine("list.txt")}};
    world.dialogs.numbers = {2};
    world.dialogs.answers = {true};
    world.toolsMenu.splitPickedFile();
    EXPECT_EQ(world.readMine("list_1.txt"), "a\r\nb\r\n");
    EXPECT_EQ(world.readMine("list_2.txt"), "c\r\nd\r\n");
    EXPECT_EQ(world.readMine("list_3.txt"), "e\r\n");
    // The division leaves a remainder, and no empty file may follow the last part.
    EXPECT_FALSE(fs::exists(pathFromUtf8(world.mine("list_4.txt"))));
    EXPECT_EQ(world.readMine("list.txt"), "a\r\nb\r\n\r\nc\r\nd\r\ne\r\n\r\n");
    // The first dialog asks for the number, the second reports and asks about the folder. Their
    // captions differ, so each is checked by itself.
    ASSERT_EQ(world.dialogs.shown.size(), 2u);
    EXPECT_EQ(world.dialogs.shown[0].text,
              "文件“list.txt”中共有5个邮箱。\r每个文件保存多少个邮箱？");
    EXPECT_EQ(world.dialogs.shown[0].caption, kTitle);
    EXPECT_EQ(world.dialogs.shown[1].text,
              "分割完毕！共分成3个文件：“list_1.txt”至“list_3.txt”。\r是否打开所在的文件夹？");
    EXPECT_EQ(world.dialogs.shown[1].caption, kAsk);
    // Since there are several results, the folder that holds them is opened and not a file.
    EXPECT_EQ(world.launcher.launches,
              (std::vector<FakeLauncher::Launch>{{"folder", world.folder("mine"), {}}}));
}

// A file with one address is refused before the number is asked for, so the queued 2 goes unused.
// With three addresses the question comes first, and the answer 3 is then refused because one part
// would hold the whole file.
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
        // The row without a number passes an empty optional, which stands for a cancelled
        // question.
        world.dialogs.numbers = {c.perFile};
        const std::set<std::string> before = world.allFiles();
        world.toolsMenu.splitPickedFile();
        EXPECT_EQ(world.dialogs.texts(), c.shown) << c.what;
        // No part may be written in these rows, not even a first one that would equal the input.
        EXPECT_EQ(world.allFiles(), before) << c.what;
    }
}

}  // namespace
