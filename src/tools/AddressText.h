#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Address files are GBK text with CR LF line ends. Every rule here works on the raw bytes: CR, LF,
// ";", space and tab never occur inside a GBK double-byte character, so no decoding is needed.

// Calls onLine(line) for each line of `bytes`, empty ones included, as a text file is read: a line
// ends at CR LF or at a lone CR, and a lone LF stays inside the line. A last line without its end
// counts. Stops early when onLine returns false.
template <typename OnLine>
void forEachLine(std::string_view bytes, OnLine&& onLine) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
        const char* lineEnd = cr ? cr : end;
        if (!onLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)))) {
            return;
        }
        p = !cr ? end : (cr + 1 < end && cr[1] == '\n') ? cr + 2 : cr + 1;
    }
}

// The non-empty lines of `bytes`, in order.
std::vector<std::string_view> addressLines(std::string_view bytes);

// The single-line form: every CR LF pair becomes ";", and one CR LF ends the text. A lone CR or
// LF is kept as it stands, so an empty text gives just CR LF.
std::string toSingleLine(std::string_view bytes);

struct AddressList {
    std::string text;
    std::size_t count = 0;
};

// The reverse: the text is cut at ";" and at line ends, each piece loses the spaces and tabs
// around it, and every piece left that is not empty becomes one line ended by CR LF.
AddressList toMultiLine(std::string_view bytes);

// Cuts the non-empty lines of `bytes` into parts of at most `perPart` lines each, every line ended
// by CR LF. A `perPart` of 0 gives no part.
std::vector<std::string> splitIntoParts(std::string_view bytes, std::size_t perPart);
