// The single-line and multi-line forms and the Tools menu's splitting of address files.

#include <limits>

#include "FuzzSupport.h"
#include "tools/AddressText.h"

namespace {

std::string joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (const std::string_view line : lines) {
        text.append(line).append("\r\n");
    }
    return text;
}

// The first byte chooses how many lines a part holds; the highest values stand for the largest
// counts, far beyond any file.
std::size_t partSize(std::uint8_t byte) {
    return byte < 250 ? byte : std::numeric_limits<std::size_t>::max() - (255 - byte);
}

void checkLines(std::string_view bytes, const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> expected;
    for (const std::string_view line : fuzz::textFileLines(bytes)) {
        if (!line.empty()) {
            expected.push_back(line);
        }
    }
    FUZZ_CHECK(lines == expected);
}

// An address of a plain list: no separator of either form, no blank at its ends.
bool isPlainAddress(std::string_view line) {
    return !line.empty() && line.find_first_of(";\n") == std::string_view::npos &&
           line.front() != ' ' && line.front() != '\t' && line.back() != ' ' && line.back() != '\t';
}

void checkForms(std::string_view bytes, const std::vector<std::string_view>& lines) {
    const std::string single = toSingleLine(bytes);
    // One line: the only CR LF is the one that ends it.
    FUZZ_CHECK(fuzz::crLfPieces(single).size() == 2 && single.ends_with("\r\n"));

    const AddressList multi = toMultiLine(bytes);
    const auto pieces = fuzz::crLfPieces(multi.text);
    FUZZ_CHECK(pieces.size() == multi.count + 1 && pieces.back().empty());
    for (std::size_t i = 0; i < multi.count && i < pieces.size(); ++i) {
        FUZZ_CHECK(!pieces[i].empty());
        FUZZ_CHECK(pieces[i].find_first_of(";\r\n") == std::string_view::npos);
        FUZZ_CHECK(pieces[i].front() != ' ' && pieces[i].front() != '\t');
        FUZZ_CHECK(pieces[i].back() != ' ' && pieces[i].back() != '\t');
    }

    // Back from the single-line form, the addresses are the same.
    const AddressList back = toMultiLine(single);
    FUZZ_CHECK(back.text == multi.text && back.count == multi.count);
    bool plain = true;
    for (const std::string_view line : lines) {
        plain = plain && isPlainAddress(line);
    }
    if (plain) {
        FUZZ_CHECK(back.text == joined(lines) && back.count == lines.size());
    }
}

void checkSplit(std::string_view bytes, const std::vector<std::string_view>& lines,
                std::size_t perPart) {
    const std::vector<std::string> parts = splitIntoParts(bytes, perPart);
    if (perPart == 0) {
        FUZZ_CHECK(parts.empty());
        return;
    }
    FUZZ_CHECK(parts.size() == lines.size() / perPart + (lines.size() % perPart != 0 ? 1 : 0));
    std::string all;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t count = fuzz::crLfPieces(parts[i]).size() - 1;
        FUZZ_CHECK(count >= 1 && count <= perPart);
        FUZZ_CHECK(i + 1 == parts.size() || count == perPart);
        all += parts[i];
    }
    FUZZ_CHECK(all == joined(lines));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::bytesOf(data + 1, size - 1);
    const std::vector<std::string_view> lines = addressLines(bytes);
    checkLines(bytes, lines);
    checkForms(bytes, lines);
    checkSplit(bytes, lines, partSize(data[0]));
    return 0;
}
