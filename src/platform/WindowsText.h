#pragma once

#include <cstddef>
#include <string>

// UTF-8, the program's form of text, and UTF-16, the form of the Windows calls that take wide
// text.
std::wstring wideFromUtf8(const std::string& utf8);
std::string utf8FromWide(const wchar_t* wide, std::size_t count);
