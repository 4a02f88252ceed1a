// Closing the main window without a window: the group list saved first, and said at once when it
// cannot be; then the run, the page's reading and the boxes end, the staging folders go and the
// other windows close, once.
#include "run/Shutdown.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../fakes/FakeDialogs.h"
#include "../fakes/ReadOnlyDisk.h"
#include "core/RunFixture.h"
#include "platform/AnsiText.h"
#include "platform/FilePath.h"
#include "run/BoxQueue.h"
#include "run/SavedGroupList.h"

namespace fs = std::filesystem;

namespace {

using Stage = ExtractionRun::Stage;

// A run waiting for its group's page, a box queued for later, staging files left by the run,
// and a list that the start changed.
class ShutdownTest : public RunTest {
protected:
    ShutdownTest() {
        writeBytes(folder.path() / "Wodequn.txt", encodeAnsi("群甲|111|35\r\n"));
        EXPECT_FALSE(groupList.load());
        open();
        showGroup("123456");
        clock.advance(100);
        EXPECT_TRUE(run->startCommand());
        groupList.started("123456");
        boxes.ask({"以后的提示", "提示"});
        writeBytes(folder.path() / "temp1" / "staged.txt", "x");
        writeBytes(folder.path() / "temp2" / "locked.txt", "x");
        fs::permissions(folder.path() / "temp2" / "locked.txt", fs::perms::owner_read);
        fs::remove_all(folder.path() / "temp3");  // removed by the user while the program ran
        shutdown = std::make_unique<Shutdown>(Shutdown::Parts{
            .life = life,
            .groupList = groupList,
            .groupReader = *reader,
            .boxes = boxes,
            .run = *run,
            .dialogs = dialogs,
            .appFolder = folder.str(),
            .closeOtherWindows = [this] { othersClosed.push_back(stagingLeft()); },
            .printProblem = [this](const std::string& line) { printed.push_back(line); },
        });
    }

    // The staging folders that still stand.
    std::vector<std::string> stagingLeft() const {
        std::vector<std::string> left;
        for (const char* staging : {"temp1", "temp2", "temp3"}) {
            if (fs::exists(folder.path() / staging)) {
                left.emplace_back(staging);
            }
        }
        return left;
    }

    WindowLife life;
    SavedGroupList groupList{folder.str()};
    FakeDialogs dialogs;
    std::vector<std::string> opened;
    BoxQueue boxes{clock, life,
                   [this](const RunMessage& message) { opened.push_back(message.text); }};
    std::unique_ptr<Shutdown> shutdown;
    // The staging folders left each time the other windows were closed.
    std::vector<std::vector<std::string>> othersClosed;
    std::vector<std::string> printed;  // on standard error
};

}  // namespace

TEST_F(ShutdownTest, ClosingSavesTheListThenEndsEverythingOfTheWindowOnce) {
    ASSERT_EQ(run->stage(), Stage::WaitingForGroupPage);
    const int scrolls = browser.scrolls;
    shutdown->windowClosing();

    EXPECT_EQ(readBytes(folder.path() / "Wodequn.txt"), encodeAnsi("群甲|123456|35\r\n|111|\r\n"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(life.closing());
    EXPECT_EQ(run->stage(), Stage::Closed);
    // The other windows close last, once the staging folders are gone.
    EXPECT_EQ(othersClosed, (std::vector<std::vector<std::string>>{{}}));
    EXPECT_TRUE(fs::is_directory(folder.path() / pathFromUtf8("QQ群成员邮箱")));

    // Nothing reads or scrolls the page any more, and the queued box never opens.
    const int reads = browser.reads();
    clock.advance(60'000);
    EXPECT_EQ(browser.reads(), reads);
    EXPECT_EQ(browser.scrolls, scrolls);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(shown.empty());

    // Closing again, as an exit signal after the close box does, does nothing more.
    fs::create_directory(folder.path() / "temp1");
    shutdown->windowClosing();
    EXPECT_EQ(othersClosed.size(), 1u);
    EXPECT_TRUE(fs::exists(folder.path() / "temp1"));
}

// The boxes stop with the window, so a list that cannot be saved is said at once, while the rest
// of the window still stands; then closing goes on as ever.
TEST_F(ShutdownTest, AListThatCannotBeSavedIsSaidAtOnceBeforeAnythingEnds) {
    const ReadOnlyDisk readOnly;
    struct Seen {
        bool closing;
        Stage stage;
        std::vector<std::string> staging;
    };
    std::vector<Seen> whileSaid;
    dialogs.whileOpen = [&] { whileSaid.push_back({life.closing(), run->stage(), stagingLeft()}); };

    shutdown->windowClosing();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "群列表没有保存：无法写入文件“" +
                                         groupListSavePath(folder.str()) +
                                         "”（磁盘只能读取）。这次的改动下次启动时不会保留。");
    EXPECT_EQ(dialogs.shown[0].caption, "Orvanta 专业版");
    ASSERT_EQ(whileSaid.size(), 1u);
    EXPECT_FALSE(whileSaid[0].closing);
    EXPECT_EQ(whileSaid[0].stage, Stage::WaitingForGroupPage);
    EXPECT_EQ(whileSaid[0].staging, (std::vector<std::string>{"temp1", "temp2"}));

    EXPECT_EQ(readBytes(folder.path() / "Wodequn.txt"), encodeAnsi("群甲|111|35\r\n"));
    EXPECT_EQ(run->stage(), Stage::Closed);
    EXPECT_EQ(othersClosed, (std::vector<std::vector<std::string>>{{}}));
    clock.advance(1'000);
    EXPECT_TRUE(opened.empty());
}

// An exit signal may come with nobody at the screen, and the system waits for the program to end:
// a list that cannot be saved is said on standard error, never in a box, and closing goes on.
TEST_F(ShutdownTest, OnAnExitSignalAListThatCannotBeSavedIsPrintedNotShownInABox) {
    const ReadOnlyDisk readOnly;
    shutdown->windowClosing(Shutdown::Closer::ExitSignal);

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(printed,
              (std::vector<std::string>{"orvanta: 群列表没有保存：无法写入文件“" +
                                        groupListSavePath(folder.str()) +
                                        "”（磁盘只能读取）。这次的改动下次启动时不会保留。"}));
    EXPECT_EQ(run->stage(), Stage::Closed);
    EXPECT_EQ(othersClosed, (std::vector<std::vector<std::string>>{{}}));
}
