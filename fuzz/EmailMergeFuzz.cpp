// The e-mail merge over address files of any content.

#include <unordered_set>

#include "FuzzSupport.h"
#include "tools/EmailMerge.h"

// The first byte, modulo 4, is the pause at which the merge is stopped (0: never); the rest is
// the files' bytes, separated by 0x1E.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned stopAtPause = data[0] % 4;
    const std::vector<std::string_view> files =
        fuzz::splitAt(fuzz::bytesOf(data + 1, size - 1), fuzz::kRecordSeparator);

    EmailMerge merge;
    unsigned pauses = 0;
    bool stopped = false;
    for (const std::string_view file : files) {
        if (!merge.add(file, [&] { return ++pauses != stopAtPause; })) {
            stopped = true;
            break;
        }
    }

    // What the merge should have seen: every line of every file, or those up to the pause
    // that stopped it.
    std::vector<std::string_view> lines;
    for (const std::string_view file : files) {
        const std::vector<std::string_view> fileLines = fuzz::textFileLines(file);
        lines.insert(lines.end(), fileLines.begin(), fileLines.end());
    }
    const std::size_t stopLine = std::size_t{stopAtPause} * EmailMerge::kLinesPerPause;
    const bool shouldStop = stopAtPause != 0 && lines.size() >= stopLine;
    FUZZ_CHECK(stopped == shouldStop);
    if (shouldStop) {
        lines.resize(stopLine);
    }
    std::string expected;
    std::unordered_set<std::string_view> distinct;
    std::size_t nonEmpty = 0;
    for (const std::string_view line : lines) {
        if (line.empty()) {
            continue;
        }
        ++nonEmpty;
        if (distinct.insert(line).second) {
            expected.append(line).append("\r\n");
        }
    }
    FUZZ_CHECK(merge.text() == expected);
    FUZZ_CHECK(static_cast<std::size_t>(merge.mergedCount()) == distinct.size());
    FUZZ_CHECK(static_cast<std::size_t>(merge.mergedCount() + merge.removedCount()) == nonEmpty);
    return 0;
}
