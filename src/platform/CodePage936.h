#pragma once

#include <string>
#include <string_view>

// The system's converter between UTF-8 and code page 936 (GBK): iconv on Linux, the code-page
// functions on Windows. AnsiText decides what the converter sees and keeps both systems to one
// result.

// Text of well-formed UTF-8 within the Basic Multilingual Plane; each character GBK lacks
// becomes one "?".
std::string gbkFromUtf8(std::string_view utf8);

// Any bytes; a byte that starts no GBK character becomes "?", and the byte after it is read
// afresh.
std::string utf8FromGbk(std::string_view gbk);
