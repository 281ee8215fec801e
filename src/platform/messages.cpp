/*
 * Holds the text helpers that are the same whichever catalog lookup is in use. The 16-bit
 * translations run the UTF-8 lookup first and convert its result, so they share its choice of
 * language. Neither helper reports bad input: malformed bytes become replacement characters, and
 * placeholders without a value stay in the text.
 */
#include "platform/messages.h"

namespace tarnwick::platform {

std::u16string utf16(std::string_view utf8) {
    std::u16string out;
    // One unit per input byte is always enough: four bytes give at most two units, and a rejected
    // byte gives one.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        bool good = length > 0 && i + length <= utf8.size();
        for (int k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            good = next >> 6 == 2;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are malformed too.
        constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        good =
            good && code >= Least[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!good) {
            out += u'\uFFFD';
            // Only the lead byte is skipped, so decoding resumes at the next one: C0 80 is
            // overlong and gives two U+FFFD.
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next == '%') {
            out += '%';
            ++i;
        } else if (pattern[i] == '%' && next >= '1' && next <= '9' &&
                   static_cast<std::size_t>(next - '1') < values.size()) {
            // Inserted text is not scanned again, so a % inside a value stays as it is. With two
            // values, %3 is copied literally.
            out += values.begin()[next - '1'];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::u16string translate16(std::string_view english) {
    return utf16(translate(english));
}

std::u16string translate16(std::string_view singular, std::string_view plural,
                           unsigned long count) {
    return utf16(translate(singular, plural, count));
}

}  // namespace tarnwick::platform
