#pragma once

// The operator's language: every text Tarnwick adds for a person to read goes through here, as
// English, and comes back in the system's language (Spanish or English; English for any other).
// Texts that scripts parse and the main window's fixed texts never do.
//
// xgettext finds the texts by these names: translate (1 and 1,2), translate16 (1 and 1,2) and
// translatable, which only marks a text in a table that is translated where it is shown.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// UTF-8 in the current language.
std::string translate(std::string_view english);
// The form for `count` by the language's plural rule: `singular` and `plural` are English's.
std::string translate(std::string_view singular, std::string_view plural, unsigned long count);

// The same in the 16-bit units the windows take.
std::u16string translate16(std::string_view english);
std::u16string translate16(std::string_view singular, std::string_view plural, unsigned long count);

// The language the lookup answers in: "es" or "en", for a text that comes whole in each language
// rather than through the catalogs.
std::string language();

constexpr std::string_view translatable(std::string_view english) {
    return english;
}

// `pattern` with %1 to %9 replaced by `values` in order, so that a translation may reorder them;
// "%%" is a lone "%". Used on translated patterns: the values themselves are never translated.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string utf16(std::string_view utf8);

}  // namespace tarnwick::platform
