#include "members/MemberTable.h"

#include "platform/Blanks.h"

std::string_view withoutPageBlanks(std::string_view text) {
    constexpr std::string_view kNoBreakSpace = "\u00A0";
    for (;;) {
        const std::string_view trimmed = withoutBlanks(text);
        if (trimmed.starts_with(kNoBreakSpace)) {
            text = trimmed.substr(kNoBreakSpace.size());
        } else if (trimmed.ends_with(kNoBreakSpace)) {
            text = trimmed.substr(0, trimmed.size() - kNoBreakSpace.size());
        } else {
            return trimmed;
        }
    }
}
