// libFuzzer target for the X and Y number reading and the other text forms: whatever the input,
// no crash, no undefined behaviour, and every result within its contract.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ui/form_texts.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Mostly the characters a number reading cares about, sometimes any 16-bit unit.
std::u16string textFrom(const std::uint8_t* data, std::size_t size) {
    static constexpr char16_t Alphabet[] = u"0123456789+-.,eEdD&HhOo \t\n\rx\xDC00\xD800";
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text += static_cast<char16_t>(data[i + 1] | data[i + 2] << 8);
            i += 2;
        } else {
            text += Alphabet[data[i] % (sizeof Alphabet / sizeof Alphabet[0] - 1)];
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = textFrom(data, size);

    const std::optional<double> value = tarnwick::ui::readNumber(text);
    check(!value || std::isfinite(*value));
    const std::optional<std::int32_t> coordinate = tarnwick::ui::readCoordinate(text);
    if (value) {
        const std::optional<std::int32_t> rounded = tarnwick::ui::roundToInt32(*value);
        check(coordinate == rounded);
        if (rounded) {
            check(std::fabs(*value - *rounded) <= 0.5);
        } else {
            check(std::fabs(*value) >= 2147483647.5);
        }
    } else {
        check(!coordinate);
    }

    const std::size_t half = text.size() / 2;
    const std::u16string log = tarnwick::ui::appendToLog(std::u16string_view(text).substr(0, half),
                                                         std::u16string_view(text).substr(half));
    const std::u16string all = text + u"\r\n";
    check(log.size() <= tarnwick::ui::LogLimit);
    check(all.size() >= log.size() && all.compare(all.size() - log.size(), log.size(), log) == 0);
    check(log.size() + 1 >= std::min(all.size(), tarnwick::ui::LogLimit));

    if (size >= sizeof(float)) {
        float single;
        std::memcpy(&single, data, sizeof single);
        const std::u16string written = tarnwick::ui::singleToText(single);
        check(!written.empty() && written.size() < 16);
        if (std::isnormal(single)) {
            const std::string ascii(written.begin(), written.end());
            float back = 0;
            const auto read = std::from_chars(ascii.data(), ascii.data() + ascii.size(), back);
            check(read.ec == std::errc{} && read.ptr == ascii.data() + ascii.size());
            // Seven significant digits always read back within half a unit in the seventh.
            check(back == single || std::fabs(back - single) <= std::fabs(single) * 1e-6f);
        }
    }
    return 0;
}
