/*
 * Measures, decodes, counts, cuts and writes UTF-8. Decoding rests on the strict sequence length,
 * which is 1 for a byte that starts no well-formed sequence, so a caller stepping by it moves on
 * until the text ends. Counting and cutting go by continuation bytes alone and do not validate.
 */
#include "platform/Utf8Text.h"

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    // The range of the second byte, narrowed for four leads: E0 and F0 would otherwise admit
    // overlong forms, ED surrogates, and F4 values above 10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead == 0xE0) {
        length = 3;
        low = 0xA0;
    } else if (lead == 0xED) {
        length = 3;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        length = 3;
    } else if (lead == 0xF0) {
        length = 4;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        length = 4;
    } else if (lead == 0xF4) {
        length = 4;
        high = 0x8F;
    } else {
        return 1;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 1;
        }
    }
    return length;
}

char32_t utf8CodePoint(std::string_view text) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 1) {
        // A malformed byte comes back as its own value, so a stray FF gives 0xFF.
        return lead;
    }
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x3F >> 2 = 0x0F, leaving 2; the
    // next bytes make it 0x82, then 0x20AC.
    char32_t point = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return point;
}

std::size_t countUtf8Characters(std::string_view text) {
    std::size_t characters = 0;
    for (const char byte : text) {
        characters += continuesUtf8(byte) ? 0 : 1;
    }
    return characters;
}

std::size_t utf8PrefixLength(std::string_view text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Stops where character count + 1 starts, so no character is split: "éa" with count 1
        // gives 2.
        if (!continuesUtf8(text[i]) && ++characters > count) {
            return i;
        }
    }
    return text.size();
}

void appendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For 0x20AC the top four bits give E2, the next six 82 and the last six AC.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}
