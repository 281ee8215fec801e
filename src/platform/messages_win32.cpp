// The lookup on Windows: the compiled catalogs travel inside the exe, since no libintl lies
// beside a static one, and the user's interface language picks one of them.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "platform/messages.h"
#include "platform/messages_catalogs.h"

namespace tarnwick::platform {

namespace {

// A catalog as msgfmt writes it (the GNU .mo layout): its originals sorted, so a lookup is a
// binary search. An original with a plural is "singular\0plural", its translation the forms
// one after another, each ended by a NUL.
class MoCatalog {
  public:
    explicit MoCatalog(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    // msgfmt writes the build machine's byte order; a catalog in the other one is never read.
    bool readable() const { return bytes_.size() >= 28 && word(0) == 0x950412DE; }

    std::optional<std::string_view> find(std::string_view original) const {
        const std::uint32_t count = word(8);
        std::uint32_t low = 0;
        std::uint32_t high = count;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const std::string_view at = entry(word(12), middle);
            const int order = at.compare(original);
            if (order == 0) {
                return entry(word(16), middle);
            }
            if (order < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return std::nullopt;
    }

  private:
    std::uint32_t word(std::size_t at) const {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + at, sizeof value);
        return value;
    }

    std::string_view entry(std::uint32_t table, std::uint32_t index) const {
        const std::uint32_t length = word(table + 8 * index);
        const std::uint32_t offset = word(table + 8 * index + 4);
        return {reinterpret_cast<const char*>(bytes_.data()) + offset, length};
    }

    std::span<const unsigned char> bytes_;
};

const MoCatalog* chosenCatalog() {
    static const std::optional<MoCatalog> chosen = []() -> std::optional<MoCatalog> {
        const MoCatalog spanish(SpanishCatalog);
        if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_SPANISH && spanish.readable()) {
            return spanish;
        }
        return std::nullopt;
    }();
    return chosen ? &*chosen : nullptr;
}

// The form at `index` of NUL-separated forms, or the last one when there are fewer.
std::string_view form(std::string_view forms, std::size_t index) {
    for (; index > 0; --index) {
        const std::size_t end = forms.find('\0');
        if (end == std::string_view::npos) {
            break;
        }
        forms.remove_prefix(end + 1);
    }
    return forms.substr(0, forms.find('\0'));
}

}  // namespace

std::string translate(std::string_view english) {
    const MoCatalog* catalog = chosenCatalog();
    if (catalog != nullptr) {
        if (const auto found = catalog->find(english)) {
            return std::string(*found);
        }
    }
    return std::string(english);
}

std::string translate(std::string_view singular, std::string_view plural, unsigned long count) {
    // Spanish and English share the rule: the singular for one, the plural for any other count.
    const std::size_t index = count == 1 ? 0 : 1;
    const MoCatalog* catalog = chosenCatalog();
    if (catalog != nullptr) {
        std::string original(singular);
        original += '\0';
        original += plural;
        if (const auto found = catalog->find(original)) {
            return std::string(form(*found, index));
        }
    }
    return std::string(index == 0 ? singular : plural);
}

std::string language() {
    return chosenCatalog() != nullptr ? "es" : "en";
}

}  // namespace tarnwick::platform
