// The group title and member-count texts of the page's title elements, and the name boxes.

#include "FuzzSupport.h"
#include "page/PageText.h"

namespace {

constexpr std::string_view kForbiddenAll = "/\\<>:|*?";
constexpr std::string_view kForbiddenInBox = "/\\<>:|*";

void checkCleaning(std::string_view name, NameCleaning cleaning, std::string_view forbidden) {
    const std::string cleaned = cleanGroupName(name, cleaning);
    // Exactly the forbidden characters go, and the rest keeps its order.
    std::string kept;
    for (const char c : name) {
        if (forbidden.find(c) == std::string_view::npos) {
            kept += c;
        }
    }
    FUZZ_CHECK(cleaned == kept);
    FUZZ_CHECK(cleanGroupName(cleaned, cleaning) == cleaned);
}

}  // namespace

// The first byte says which title elements the page has (bit 0 and bit 1); the rest is their
// texts, separated by 0x1F.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest = fuzz::bytesOf(data + 1, size - 1);
    const std::vector<std::string_view> texts = fuzz::splitAt(rest, fuzz::kUnitSeparator);
    GroupTitles titles;
    if (data[0] & 1) {
        titles.groupTit = std::string(texts[0]);
    }
    if ((data[0] & 2) && texts.size() > 1) {
        titles.groupMemberTit = std::string(texts[1]);
    }

    const GroupFields fields = readGroupFields(titles);
    FUZZ_CHECK(fields.name.find_first_of(kForbiddenAll) == std::string::npos);
    FUZZ_CHECK(fields.number.find_first_of("()") == std::string::npos);
    FUZZ_CHECK(fields.memberCount.find('/') == std::string::npos);
    if (!titles.groupTit) {
        FUZZ_CHECK(fields.number.empty() && fields.name.empty());
    } else {
        // The name is the cleaned text before the first "(".
        const std::string_view title = *titles.groupTit;
        FUZZ_CHECK(fields.name ==
                   cleanGroupName(title.substr(0, title.find('(')), NameCleaning::All));
    }
    if (!titles.groupMemberTit) {
        FUZZ_CHECK(fields.memberCount.empty());
    }

    checkCleaning(texts[0], NameCleaning::All, kForbiddenAll);
    checkCleaning(texts[0], NameCleaning::WithoutQuestionMark, kForbiddenInBox);
    return 0;
}
