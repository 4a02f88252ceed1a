// The saved group list Wodequn.txt: read as start-up reads it, then saved and read again.

#include "FuzzSupport.h"
#include "platform/AnsiText.h"
#include "program/GroupListFile.h"

namespace {

GroupLists load(std::string_view fileBytes) {
    GroupLists lists;
    for (const std::string& line : splitLines(decodeAnsi(fileBytes))) {
        appendGroupListLine(lists, line);
    }
    return lists;
}

bool holdsNoSeparator(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        if (field.find_first_of("|\r") != std::string::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    const GroupLists lists = load(input);
    // The pieces of a line fill the lists in order, so a later list is never the longer one.
    FUZZ_CHECK(lists.names.size() >= lists.numbers.size());
    FUZZ_CHECK(lists.numbers.size() >= lists.counts.size());
    FUZZ_CHECK(holdsNoSeparator(lists.names));
    FUZZ_CHECK(holdsNoSeparator(lists.numbers));
    FUZZ_CHECK(holdsNoSeparator(lists.counts));

    // Saving writes one line per group number, and reading the saved file gives that back.
    const std::string saved = encodeAnsi(formatGroupList(lists));
    const GroupLists reread = load(saved);
    const std::size_t groups = lists.numbers.size();
    FUZZ_CHECK(reread.names.size() == groups);
    FUZZ_CHECK(reread.numbers == lists.numbers);
    FUZZ_CHECK(reread.counts.size() == groups);
    for (std::size_t i = 0; i < groups && i < reread.names.size() && i < reread.counts.size();
         ++i) {
        FUZZ_CHECK(reread.names[i] == lists.names[i]);
        FUZZ_CHECK(reread.counts[i] == (i < lists.counts.size() ? lists.counts[i] : ""));
    }
    FUZZ_CHECK(encodeAnsi(formatGroupList(reread)) == saved);
    return 0;
}
