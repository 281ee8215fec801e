#include "ui/form_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

#include "reading/text.h"

namespace tarnwick::ui {

namespace {

// The decimal digits of |value| (no trailing zeros) and the power of ten of the first one, taking
// the fewest significant digits, up to 7, that read back as the same single.
struct Decimal {
    // Neither sign nor point is held here: 12.5 is "125" with exponent 1, and 0.05 is "5" with
    // exponent -2.
    std::string digits;
    int exponent = 0;
};

// The value must be finite, since the text is split at its exponent. Precision 0 to 6 means 1 to 7
// significant digits, and when even 7 do not read back, the last try stands: 16777216 gives
// "1677722" with exponent 7.
Decimal shortestDecimal(float value) {
    char buffer[32];
    std::to_chars_result written{};
    for (int precision = 0; precision < 7; ++precision) {
        written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                std::chars_format::scientific, precision);
        float back = 0;
        std::from_chars(buffer, written.ptr, back, std::chars_format::scientific);
        if (back == std::fabs(value)) {
            break;
        }
    }
    // The buffer holds d[.ddd]e±XX.
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    Decimal decimal;
    for (const char c : text.substr(0, e)) {
        if (c != '.') {
            decimal.digits += c;
        }
    }
    // Zeros can remain when the loop ran to its end: the single just above 1 is written 1.000000
    // and becomes "1". One digit is kept in any case.
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
    }
    const std::string_view exponent = text.substr(e + 1);
    // std::from_chars accepts a minus sign but no plus sign, so the plus is stepped over.
    std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0),
                    exponent.data() + exponent.size(), decimal.exponent);
    return decimal;
}

bool isSkippedBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads text[at...] past the digits of `radix` (8 or 16) and gives their value, or empty when it
// takes more than 32 bits.
std::optional<double> readRadixInteger(std::u16string_view text, std::size_t at, unsigned radix) {
    // Without a single digit the value stays 0, and reading stops at the first character that is
    // no digit of the radix, so "&H1G" gives 1.
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        unsigned digit = 0;
        if (isDigit(c)) {
            digit = static_cast<unsigned>(c - u'0');
        } else if (radix == 16 && c >= u'a' && c <= u'f') {
            digit = static_cast<unsigned>(c - u'a' + 10);
        } else if (radix == 16 && c >= u'A' && c <= u'F') {
            digit = static_cast<unsigned>(c - u'A' + 10);
        } else {
            break;
        }
        if (digit >= radix) {
            break;
        }
        value = value * radix + digit;
        // Checked after each digit, so the value is below 2^32 before the next multiplication and
        // the 64-bit sum cannot wrap, however long the text.
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    // As the classic literals: up to 16 bits is a 16-bit integer and up to 32 bits a 32-bit one,
    // each in two's complement, unless a trailing & asks for 32 bits.
    const bool forceLong = at < text.size() && text[at] == u'&';
    // &HFFFF gives -1, &HFFFF& gives 65535, &H10000 gives 65536 and &HFFFFFFFF gives -1.
    if (value <= 0xFFFFu && !forceLong) {
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    }
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

std::u16string singleToText(float value) {
    // Infinity and NaN have no digits and exponent to split, so they must not reach
    // shortestDecimal.
    if (!std::isfinite(value)) {
        char buffer[16];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        return fromAscii(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)));
    }
    // Negative zero compares equal too and is written without a sign.
    if (value == 0) {
        return u"0";
    }
    const Decimal decimal = shortestDecimal(value);
    std::string text = value < 0 ? "-" : "";
    const int count = static_cast<int>(decimal.digits.size());
    // Scientific form is used from 1E+07 upwards and below 0.0001: 0.00001 becomes "1E-05", while
    // 1000000 is written out.
    if (decimal.exponent >= 7 || decimal.exponent < -4) {
        text += decimal.digits.substr(0, 1);
        if (count > 1) {
            text += "." + decimal.digits.substr(1);
        }
        const int magnitude = std::abs(decimal.exponent);
        text += decimal.exponent < 0 ? "E-" : "E+";
        text += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    } else if (decimal.exponent >= 0) {
        const int whole = decimal.exponent + 1;
        // The digits end before the point, so zeros fill the missing places: 1000000 is "1" with
        // exponent 6 and gets six zeros.
        if (count <= whole) {
            text += decimal.digits + std::string(static_cast<std::size_t>(whole - count), '0');
        } else {
            text += decimal.digits.substr(0, static_cast<std::size_t>(whole)) + "." +
                    decimal.digits.substr(static_cast<std::size_t>(whole));
        }
    } else {
        // For 0.05 the exponent is -2, which puts one zero between the point and the 5.
        text += "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') +
                decimal.digits;
    }
    return fromAscii(text);
}

std::u16string twipsLineX(float twipsPerPixel) {
    return u" Twips Per Pixel X: " + singleToText(twipsPerPixel);
}

std::u16string twipsLineY(float twipsPerPixel) {
    return u" Twips Per Pixel Y: " + singleToText(twipsPerPixel);
}

std::u16string clientSizeLine(std::int32_t width, std::int32_t height) {
    return u"WndWidth=" + toText(width) + u", WndHeight=" + toText(height);
}

LogEdit logEdit(std::u16string_view log, std::u16string_view lines) {
    std::u16string block;
    block.reserve(lines.size() + 2);
    block.append(lines);
    block.append(u"\r\n");
    const std::size_t total = log.size() + block.size();
    std::size_t cut = total > LogLimit ? total - LogLimit : 0;
    const auto at = [&](std::size_t i) { return i < log.size() ? log[i] : block[i - log.size()]; };
    const auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    if (cut > 0 && isHigh(at(cut - 1)) && isLow(at(cut))) {
        ++cut;
    }
    if (cut <= log.size()) {
        return LogEdit{cut, std::move(block)};
    }
    return LogEdit{log.size(), block.substr(cut - log.size())};
}

std::u16string appendToLog(std::u16string_view log, std::u16string_view lines) {
    LogEdit edit = logEdit(log, lines);
    return std::u16string(log.substr(edit.cut)) + edit.added;
}

// Blanks are dropped wherever they stand, so "1 2" reads as 12. Reading stops at the first
// character that does not fit, so "12abc" gives 12, and text without a leading number gives 0.
// Empty is returned only for a value out of range.
std::optional<double> readNumber(std::u16string_view raw) {
    std::u16string text;
    text.reserve(raw.size());
    for (const char16_t c : raw) {
        if (!isSkippedBlank(c)) {
            text += c;
        }
    }
    if (text.size() >= 2 && text[0] == u'&') {
        if (text[1] == u'H' || text[1] == u'h') {
            return readRadixInteger(text, 2, 16);
        }
        if (text[1] == u'O' || text[1] == u'o') {
            return readRadixInteger(text, 2, 8);
        }
    }

    // Rebuilt as an ASCII number that from_chars reads whatever the locale.
    std::string number;
    std::size_t at = 0;
    // A plus sign is consumed but not copied, as std::from_chars would refuse it.
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        if (text[at] == u'-') {
            number += '-';
        }
        ++at;
    }
    std::size_t digits = 0;
    // Where the first non-zero digit stands relative to the point, to tell an overflow from an
    // underflow when from_chars gives up.
    std::int64_t leadPower = std::numeric_limits<std::int64_t>::min();
    std::int64_t power = 0;
    for (; at < text.size() && isDigit(text[at]); ++at, ++digits, ++power) {
        number += static_cast<char>(text[at]);
    }
    const std::int64_t wholeDigits = power;
    if (at < text.size() && text[at] == u'.') {
        number += '.';
        for (++at; at < text.size() && isDigit(text[at]); ++at, ++digits) {
            number += static_cast<char>(text[at]);
        }
    }
    // From here on the rebuilt number holds at least one digit.
    if (digits == 0) {
        return 0.0;
    }
    {
        // The mantissa is below ten to the power found here: "250" gives 3 and "0.004" gives -2.
        std::int64_t position = wholeDigits;
        for (const char c : number) {
            if (c == '.' || c == '-') {
                continue;
            }
            if (c != '0') {
                leadPower = position;
                break;
            }
            --position;
        }
    }
    // D marks an exponent just as E does, so "1D3" is 1000. A letter with no digits after it is
    // ignored, and "5e" is 5.
    if (at + 1 < text.size() &&
        (text[at] == u'E' || text[at] == u'e' || text[at] == u'D' || text[at] == u'd')) {
        std::size_t exponentAt = at + 1;
        bool negative = false;
        if (text[exponentAt] == u'+' || text[exponentAt] == u'-') {
            negative = text[exponentAt] == u'-';
            ++exponentAt;
        }
        if (exponentAt < text.size() && isDigit(text[exponentAt])) {
            // Saturated: beyond this any non-zero mantissa is out of range or zero anyway.
            constexpr std::int64_t Saturation = 1'000'000;
            std::int64_t exponent = 0;
            for (; exponentAt < text.size() && isDigit(text[exponentAt]); ++exponentAt) {
                exponent = std::min(exponent * 10 + (text[exponentAt] - u'0'), Saturation);
            }
            if (negative) {
                exponent = -exponent;
            }
            number += 'e' + std::to_string(exponent);
            // The minimum marks a mantissa of zeros only; adding a negative exponent to it would
            // overflow.
            if (leadPower != std::numeric_limits<std::int64_t>::min()) {
                leadPower += exponent;
            }
        }
    }

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The same error reports values too large and too small. "250e400" has a lead power of 403 and
    // is refused; "0.004e-400" has -402 and becomes zero with its sign kept.
    if (error == std::errc::result_out_of_range) {
        if (leadPower > 0) {
            return std::nullopt;
        }
        return number.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc{} || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, the last by way of
// floor -3 and fraction 0.5.
std::optional<std::int32_t> roundToInt32(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0)) {
        rounded = floor + 1;
    }
    // Tested after rounding, since 2147483647.5 rounds up out of range while -2147483648.5 rounds
    // into it. The cast below is undefined for values outside the range.
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

// Text without digits gives 0, not an empty result, so a caller that treats an unfilled box
// differently must test isBlank first.
std::optional<std::int32_t> readCoordinate(std::u16string_view text) {
    const std::optional<double> value = readNumber(text);
    if (!value) {
        return std::nullopt;
    }
    return roundToInt32(*value);
}

// Empty text counts as blank, and the space is the only character looked for.
bool isBlank(std::u16string_view text) {
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

}  // namespace tarnwick::ui
