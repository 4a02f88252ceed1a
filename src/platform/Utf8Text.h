#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Walking UTF-8 text. Two ways of counting are needed:
// - by well-formed sequences, for converting text, where every byte of an ill-formed sequence
//   stands for one character of its own;
// - by lead bytes, the way the workbook library and the page's own counts go: every byte that
//   does not continue a sequence starts a character.

// Whether the byte continues a sequence (10xxxxxx) rather than starting one.
constexpr bool continuesUtf8(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Length of the well-formed sequence at the start of text, or 1 for a byte that begins none
// (a stray continuation byte, an overlong form, an encoded surrogate, a cut-off sequence).
std::size_t utf8SequenceLength(std::string_view text);

// The code point of the well-formed sequence at the start of text; that of its first byte when
// it begins none, so that ill-formed text walks one byte at a time.
char32_t utf8CodePoint(std::string_view text);

// Appends the UTF-8 form of a code point of the Basic Multilingual Plane or beyond.
void appendUtf8(std::string& text, char32_t c);

// How many characters text holds, counting its lead bytes.
std::size_t countUtf8Characters(std::string_view text);

// The byte length of the longest start of text with at most `count` characters, counting lead
// bytes: text is cut before the lead byte of character count + 1.
std::size_t utf8PrefixLength(std::string_view text, std::size_t count);
