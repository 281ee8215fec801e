#include "ui/last_reading.h"

#include <vector>

namespace tarnwick::ui {

namespace {

constexpr std::u16string_view LineBreak = u"\r\n";
constexpr std::u16string_view FirstPrefix = u"IfVisual:";
constexpr std::u16string_view SecondPrefix = u"IfVisualForcingSizing:";

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Consumes one integer and the comma after it from the front of `text`.
bool takeNumber(std::u16string_view& text, bool mayBeNegative) {
    std::size_t at = 0;
    if (mayBeNegative && at < text.size() && text[at] == u'-') {
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    if (at == digits || at == text.size() || text[at] != u',') {
        return false;
    }
    text.remove_prefix(at + 1);
    return true;
}

bool isSigns(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c != u'/' && (c < u'0' || c > u'4')) {
            return false;
        }
    }
    return true;
}

// `line` (without its break) has the form of a rule line with `prefix` and `sizes` unsigned
// integers after the point.
bool isRuleLine(std::u16string_view line, std::u16string_view prefix, int sizes) {
    if (!line.starts_with(prefix)) {
        return false;
    }
    line.remove_prefix(prefix.size());
    if (!takeNumber(line, true) || !takeNumber(line, true)) {
        return false;
    }
    for (int i = 0; i < sizes; ++i) {
        if (!takeNumber(line, false)) {
            return false;
        }
    }
    return isSigns(line);
}

}  // namespace

std::optional<std::u16string> newestCompletePair(std::u16string_view log) {
    // The whole lines, each without its break; whatever follows the last break is not one.
    std::vector<std::u16string_view> lines;
    // The cut fell between the two halves of a break: a line starts right after it.
    if (log.starts_with(LineBreak.substr(1))) {
        log.remove_prefix(1);
    }
    for (std::size_t end = log.find(LineBreak); end != std::u16string_view::npos;
         end = log.find(LineBreak)) {
        lines.push_back(log.substr(0, end));
        log.remove_prefix(end + LineBreak.size());
    }
    for (std::size_t i = lines.size(); i >= 2; --i) {
        const std::u16string_view first = lines[i - 2];
        const std::u16string_view second = lines[i - 1];
        if (isRuleLine(first, FirstPrefix, 0) && isRuleLine(second, SecondPrefix, 2)) {
            std::u16string pair(first);
            pair += LineBreak;
            pair += second;
            return pair;
        }
    }
    return std::nullopt;
}

}  // namespace tarnwick::ui
