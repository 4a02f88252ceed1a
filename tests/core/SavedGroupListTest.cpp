// The group list without a window: what start-up reads into the boxes, what each start makes of
// it, and when and how it is saved.
#include "run/SavedGroupList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../fakes/CountingDisk.h"
#include "../fakes/ReadOnlyDisk.h"
#include "TempFolder.h"
#include "platform/AnsiText.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

Texts numbered(int count, const std::string& prefix = "") {
    Texts numbers;
    for (int i = 1; i <= count; ++i) {
        numbers.push_back(prefix + std::to_string(i));
    }
    return numbers;
}

std::string fileOf(const GroupLists& lists) {
    return encodeAnsi(formatGroupList(lists));
}

// The window's boxes: their lists as shown at start-up, changed only by what each start says.
struct Boxes {
    explicit Boxes(const GroupLists& shown) : lists(shown) {}

    void start(const SavedGroupList::Start& start, const std::string& number) {
        if (start.numberWasAt) {
            lists.numbers.erase(lists.numbers.begin() +
                                static_cast<std::ptrdiff_t>(*start.numberWasAt));
        }
        lists.numbers.insert(lists.numbers.begin(), number);
        for (const auto& [list, beyond] : {std::pair{&lists.names, start.nameBeyond},
                                           std::pair{&lists.numbers, start.numberBeyond},
                                           std::pair{&lists.counts, start.countBeyond}}) {
            if (beyond) {
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(*beyond));
            }
        }
    }

    GroupLists lists;
};

void expectSame(const GroupLists& shown, const GroupLists& kept) {
    EXPECT_EQ(shown.names, kept.names);
    EXPECT_EQ(shown.numbers, kept.numbers);
    EXPECT_EQ(shown.counts, kept.counts);
}

}  // namespace

TEST(SavedGroupList, StartUpReadsEachFieldIntoItsListAndSaysOnlyAListMissingAtARoot) {
    const struct {
        const char* name;
        std::optional<std::string> file;  // Wodequn.txt as the folder holds it; none when missing
        bool atRoot;
        GroupLists lists;
        std::optional<std::string> said;
    } cases[] = {
        {"uneven lines",
         "群甲|111|35\r\n群乙|222\r\n|333|\r\n",
         false,
         {{"群甲", "群乙", ""}, {"111", "222", "333"}, {"35", ""}},
         std::nullopt},
        {"an empty file", "", false, {}, std::nullopt},
        {"missing", std::nullopt, false, {}, std::nullopt},
        {"missing at a root folder", std::nullopt, true, {}, "没有找到文件"},
        {"present at a root folder", "群|1|2\r\n", true, {{"群"}, {"1"}, {"2"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        if (c.file) {
            writeBytes(folder.path() / "Wodequn.txt", encodeAnsi(*c.file));
        }
        // An application folder that ends in a separator is a root folder.
        SavedGroupList list(c.atRoot ? folder.str() + "/" : folder.str());
        const std::optional<RunMessage> said = list.load();
        EXPECT_EQ(said.has_value(), c.said.has_value());
        if (said && c.said) {
            EXPECT_EQ(said->text, *c.said);
            EXPECT_EQ(said->caption, "Orvanta 专业版");
        }
        expectSame(list.lists(), c.lists);
        EXPECT_FALSE(list.changed());
    }
}

// The boxes change only as each start says; their lists are then the lists that are saved.
TEST(SavedGroupList, EachStartSaysWhatTheBoxesLoseAndTheirListsStayTheSavedOnes) {
    const struct {
        const char* name;
        GroupLists before;
        Texts starts;
        Texts numbersAfter;
    } cases[] = {
        {"a new number", {{"甲"}, {"1", "2"}, {"35"}}, {"3"}, {"3", "1", "2"}},
        {"a number listed further down", {{}, {"1", "2", "3"}, {}}, {"3"}, {"3", "1", "2"}},
        {"the number already first", {{}, {"1", "2"}, {}}, {"1", "1"}, {"1", "2"}},
        {"a new number to a full history",
         {numbered(20, "群"), numbered(20), numbered(20, "n")},
         {"99"},
         [] {
             Texts numbers = numbered(20);
             numbers.insert(numbers.begin(), "99");
             numbers.pop_back();
             return numbers;
         }()},
        {"a listed number in a full history",
         {{}, numbered(20), {}},
         {"20"},
         [] {
             Texts numbers = numbered(19);
             numbers.insert(numbers.begin(), "20");
             return numbers;
         }()},
        // A list kept longer than the history, as another program may write it, loses only
        // its twenty-first entry at each start.
        {"lists longer than the history",
         {numbered(25, "群"), numbered(25), numbered(3, "n")},
         {"99", "98"},
         [] {
             Texts numbers = numbered(25);
             numbers.insert(numbers.begin(), "99");
             numbers.insert(numbers.begin(), "98");
             numbers.erase(numbers.begin() + 20, numbers.begin() + 22);
             return numbers;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        writeBytes(folder.path() / "Wodequn.txt", fileOf(c.before));
        SavedGroupList list(folder.str());
        ASSERT_FALSE(list.load());
        Boxes boxes(list.lists());
        for (const std::string& number : c.starts) {
            boxes.start(list.started(number), number);
            expectSame(boxes.lists, list.lists());
        }
        EXPECT_EQ(list.lists().numbers, c.numbersAfter);
        ASSERT_FALSE(list.save());
        EXPECT_EQ(readBytes(folder.path() / "Wodequn.txt"), fileOf(boxes.lists));
    }
}

// A start that changes the lists saves them at once, one that leaves them writes nothing; the
// window's closing writes them whatever happened.
TEST(SavedGroupList, OnlyAChangeIsSavedAtOnceAndClosingSavesAlways) {
    const TempFolder folder;
    const fs::path file = folder.path() / "Wodequn.txt";
    writeBytes(file, encodeAnsi("群甲|111|35\r\n"));
    SavedGroupList list(folder.str());
    ASSERT_FALSE(list.load());
    {
        const CountingDisk disk;
        EXPECT_FALSE(list.saveChanges());
        list.started("111");
        EXPECT_FALSE(list.changed());
        EXPECT_FALSE(list.saveChanges());
        EXPECT_EQ(disk.openingsIn(folder.path()), 0) << disk.opened();
    }

    list.started("123456");
    EXPECT_TRUE(list.changed());
    EXPECT_FALSE(list.saveChanges());
    EXPECT_EQ(readBytes(file), encodeAnsi("群甲|123456|35\r\n|111|\r\n"));
    EXPECT_FALSE(list.changed());

    // Another program's list in its place is written over when the window closes.
    writeBytes(file, encodeAnsi("别的|1|2\r\n"));
    EXPECT_FALSE(list.save());
    EXPECT_EQ(readBytes(file), encodeAnsi("群甲|123456|35\r\n|111|\r\n"));
}

// A list that cannot be saved is said with its path and the reason, leaves the file as it was,
// and is tried again at the next start and at closing.
TEST(SavedGroupList, AListThatCannotBeSavedIsSaidAndTriedAgain) {
    const TempFolder folder;
    const fs::path file = folder.path() / "Wodequn.txt";
    writeBytes(file, encodeAnsi("群甲|111|35\r\n"));
    SavedGroupList list(folder.str());
    ASSERT_FALSE(list.load());
    const std::string notSaved = "群列表没有保存：无法写入文件“" + groupListSavePath(folder.str()) +
                                 "”（磁盘只能读取）。这次的改动下次启动时不会保留。";
    {
        const ReadOnlyDisk readOnly;
        list.started("123456");
        for (const std::optional<RunMessage>& said : {list.saveChanges(), list.saveChanges()}) {
            ASSERT_TRUE(said);
            EXPECT_EQ(said->text, notSaved);
            EXPECT_EQ(said->caption, "Orvanta 专业版");
        }
        EXPECT_TRUE(list.changed());
        const std::optional<RunMessage> atClosing = list.save();
        ASSERT_TRUE(atClosing);
        EXPECT_EQ(atClosing->text, notSaved);
        EXPECT_EQ(readBytes(file), encodeAnsi("群甲|111|35\r\n"));
    }
    EXPECT_FALSE(list.saveChanges());
    EXPECT_EQ(readBytes(file), encodeAnsi("群甲|123456|35\r\n|111|\r\n"));
}
