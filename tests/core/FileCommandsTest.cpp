/*
 * Runs the commands of the File and Tools menus against one application folder with fake dialogs
 * and a fake launcher, to check what they share through their common gate. One part starts further
 * commands from inside a running merge, at the moment the merge lets events run. The other is a
 * table that runs each writing command on a disk that takes no writes and compares the boxes shown
 * and the files left behind.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fakes/ReadOnlyDisk.h"
#include "FileCommandWorld.h"
#include "SmallDisk.h"

namespace {

// What both menus share: one command at a time, and the writes that fail.

TEST(FileCommands, SecondCommandWhileOneRunsOnlyBeeps) {
    World world;
    // Two address files are needed: with just one, the merge says there is nothing to merge and
    // does no work.
    world.put(kEmailFolder, "1.txt", "a\r\n");
    world.put(kEmailFolder, "2.txt", "b\r\n");
    // These six calls run inside the outer merge, while it still holds the gate.
    world.atFirstPump([&] {
        world.fileMenu.mergeAddressFiles();
        world.fileMenu.convertToSingleLines();
        world.toolsMenu.convertPickedToSingleLine();
        world.toolsMenu.convertPickedToLines();
        world.toolsMenu.mergePickedFiles();
        world.toolsMenu.splitPickedFile();
    });
    world.fileMenu.mergeAddressFiles();
    EXPECT_EQ(world.dialogs.beeps, 6);
    // A refused command must stop before its file picker opens; the one box shown is the outer
    // merge's own report.
    EXPECT_TRUE(world.dialogs.pickerCaptions.empty());
    EXPECT_EQ(world.dialogs.shown.size(), 1u);
    EXPECT_FALSE(world.has(kSingleLineFolder, "1.txt"));
    EXPECT_FALSE(world.gate.running());

    // The gate is free again, and the first pump's hook has cleared itself, so this merge runs
    // alone: no new beep, one more box.
    world.fileMenu.mergeAddressFiles();
    EXPECT_EQ(world.dialogs.beeps, 6);
    EXPECT_EQ(world.dialogs.shown.size(), 2u);
}

// A read-only disk: every command that writes says which file it could not write, and every
// file stays as it was.
TEST(FileCommandsOnAReadOnlyDisk, SayWhatTheyCouldNotWriteAndChangeNothing) {
    const std::string checkDisk = "请检查磁盘空间和文件夹的权限。";
    const struct {
        std::function<void(Picked&)> command;
        std::vector<std::string> picked;
        std::optional<std::string> saveAs;
        // Texts of the boxes in the order they appear. The sentence that the earlier file is
        // unchanged comes with targets the setup created, such as list(单行).txt; list(多行).txt and
        // list_1.txt do not exist yet, so their texts leave it out.
        std::vector<std::string> shown;
    } cases[] = {
        {[](Picked& world) { world.fileMenu.mergeAddressFiles(); },
         {},
         std::nullopt,
         {"无法写入文件“AllEmail.txt”。原来的文件没有改动。" + checkDisk}},
        {[](Picked& world) { world.fileMenu.convertToSingleLines(); },
         {},
         std::nullopt,
         {kConvertQuestion, kConverted + "\r以下文件无法写入，原来的文件没有改动：\r1.txt\r2.txt"
                                         "\rAllEmail.txt"}},
        {[](Picked& world) { world.toolsMenu.convertPickedToSingleLine(); },
         {"list.txt"},
         std::nullopt,
         {"无法写入文件“list(单行).txt”。原来的文件没有改动。" + checkDisk}},
        {[](Picked& world) { world.toolsMenu.convertPickedToLines(); },
         {"list.txt"},
         std::nullopt,
         {"无法写入文件“list(多行).txt”。" + checkDisk}},
        {[](Picked& world) { world.toolsMenu.mergePickedFiles(); },
         {"list.txt", "other.txt"},
         "list(单行).txt",
         {"无法写入文件“list(单行).txt”。原来的文件没有改动。" + checkDisk}},
        {[](Picked& world) { world.toolsMenu.splitPickedFile(); },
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
        // One address per file: the three in list.txt would fill three files, but the split stops
        // at the first, list_1.txt, so just that one is named.
        world.dialogs.numbers = {1};
        world.dialogs.answers = {true};
        const auto before = filesUnder(world.app.path());

        // Comes after the setup, which has to write its own files, and after the world, so that it
        // is destroyed before the world's temporary folder.
        const ReadOnlyDisk readOnly;
        c.command(world);

        EXPECT_EQ(world.dialogs.texts(), c.shown);
        EXPECT_EQ(world.dialogs.shown.back().caption, kTitle);
        EXPECT_EQ(filesUnder(world.app.path()), before);
        EXPECT_TRUE(world.launcher.launches.empty());
        EXPECT_FALSE(world.gate.running());
    }
}

}  // namespace
