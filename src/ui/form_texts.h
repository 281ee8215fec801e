#pragma once

// The text forms of the operator window and the lenient number reading of the X and Y boxes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::ui {

// How many 16-bit units a log box keeps.
inline constexpr std::size_t LogLimit = 1024;

// The shortest decimal form of `value` with up to 7 significant digits that reads back as the
// same single-precision number, with a period whatever the locale: 15, 7.5, 13.09091, 0.5.
// Very large or small magnitudes take an exponent: 1.5E+07, 1E-05.
std::u16string singleToText(float value);

// " Twips Per Pixel X: 15" and " Twips Per Pixel Y: 15".
std::u16string twipsLineX(float twipsPerPixel);
std::u16string twipsLineY(float twipsPerPixel);

// "WndWidth=640, WndHeight=480".
std::u16string clientSizeLine(std::int32_t width, std::int32_t height);

// The last LogLimit units of log + lines + CR LF. When the cut would leave the second half of a
// surrogate pair at the start, that half goes too, so the log never starts with half a character.
std::u16string appendToLog(std::u16string_view log, std::u16string_view lines);

// The same as an edit of the log: its first `cut` units go (never more than it holds) and `added`
// follows what stays, so that log.substr(cut) + added is appendToLog(log, lines).
struct LogEdit {
    std::size_t cut = 0;
    std::u16string added;
};
LogEdit logEdit(std::u16string_view log, std::u16string_view lines);

// The classic lenient number reading: blanks, tabs and line feeds anywhere are skipped; then the
// longest leading decimal number (sign, digits, a period, digits, an exponent with E or D) or an
// &H / &O integer gives the value; the rest is ignored; no number reads as 0. Empty when the
// value does not fit in a double.
std::optional<double> readNumber(std::u16string_view text);

// `value` rounded to a 32-bit signed integer, ties to the even neighbour; empty when the rounded
// value is out of range.
std::optional<std::int32_t> roundToInt32(double value);

// readNumber, then roundToInt32; empty when either gives nothing.
std::optional<std::int32_t> readCoordinate(std::u16string_view text);

// True when the text holds nothing but space characters.
bool isBlank(std::u16string_view text);

}  // namespace tarnwick::ui
