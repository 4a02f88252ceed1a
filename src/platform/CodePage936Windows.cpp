#include <windows.h>

#include "platform/CodePage936.h"
#include "platform/Utf8Text.h"

namespace {

constexpr UINT kGbk = 936;

// Code page 936 of Windows gives the user-defined areas of GBK private-use characters, which
// the GBK of the Linux build does not hold; both builds write "?" for them.
bool isPrivateUse(char32_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// The GBK character the one or two bytes stand for, or nothing when they stand for none.
bool decodeUnit(std::string_view bytes, wchar_t& character) {
    return MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), &character, 1) == 1 &&
           !isPrivateUse(character);
}

bool isLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool isTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

}  // namespace

std::string gbkFromUtf8(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::string_view rest = utf8.substr(i);
        const char32_t c = utf8CodePoint(rest);
        wide += isPrivateUse(c) ? L'?' : static_cast<wchar_t>(c);
        i += utf8SequenceLength(rest);
    }
    if (wide.empty()) {
        return {};
    }
    // No best fit: a character GBK lacks becomes "?", never a look-alike, as on Linux.
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                           0, "?", nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), length, "?",
                        nullptr);
    return out;
}

std::string utf8FromGbk(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    for (std::size_t i = 0; i < gbk.size();) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte < 0x80) {
            out += gbk[i++];
            continue;
        }
        const std::size_t length = isLeadByte(byte) && i + 1 < gbk.size() &&
                                           isTrailByte(static_cast<unsigned char>(gbk[i + 1]))
                                       ? 2
                                       : 1;
        wchar_t character = 0;
        if (decodeUnit(gbk.substr(i, length), character)) {
            appendUtf8(out, character);
            i += length;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}
