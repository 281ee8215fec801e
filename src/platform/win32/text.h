#pragma once

// Text between the system's 16-bit strings, UTF-8 and the wide strings of the Windows calls.

#include <string>
#include <string_view>

namespace tarnwick::platform::win32 {

// A wchar_t is a 16-bit unit on Windows: the units are taken as they are.
inline std::wstring toWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
inline std::u16string fromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

std::string utf8(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);
// Text in the system's 8-bit code page ("ANSI"), as UTF-8.
std::string utf8FromAnsi(std::string_view text);

}  // namespace tarnwick::platform::win32
