// The lookup through GNU gettext, whose catalogs are compiled from po/ at build time.

#include <libintl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

#include "platform/messages.h"

namespace tarnwick::platform {

namespace {

constexpr const char* Domain = "tarnwick";

// A program of the build tree reads the catalogs the build compiled. An installed one finds them
// from its own folder (the programs' folder or the window program's under the prefix), so that a
// package installed under another prefix than the build's still finds them.
std::string catalogFolder() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0) {
        return TARNWICK_INSTALLED_LOCALEDIR;
    }
    self.resize(static_cast<std::size_t>(length));
    if (self.starts_with(TARNWICK_BUILD_DIR "/")) {
        return TARNWICK_BUILD_LOCALEDIR;
    }
    const std::string folder = self.substr(0, self.rfind('/'));
    for (const std::string_view below : {"/" TARNWICK_BINDIR, "/" TARNWICK_WINDOW_DIR}) {
        if (folder.ends_with(below)) {
            return folder.substr(0, folder.size() - below.size()) + "/" TARNWICK_LOCALEDIR;
        }
    }
    return TARNWICK_INSTALLED_LOCALEDIR;
}

void bindOnce() {
    static std::once_flag bound;
    std::call_once(bound, [] {
        bindtextdomain(Domain, catalogFolder().c_str());
        bind_textdomain_codeset(Domain, "UTF-8");
    });
}

}  // namespace

std::string translate(std::string_view english) {
    bindOnce();
    const std::string key(english);
    return dgettext(Domain, key.c_str());
}

std::string translate(std::string_view singular, std::string_view plural, unsigned long count) {
    bindOnce();
    const std::string one(singular);
    const std::string many(plural);
    return dngettext(Domain, one.c_str(), many.c_str(), count);
}

std::string language() {
    bindOnce();
    // The empty original gives the header of the catalog in use, which names its language.
    const std::string_view header = dgettext(Domain, "");
    constexpr std::string_view Field = "Language: ";
    const std::size_t at = header.find(Field);
    if (at == std::string_view::npos) {
        return "en";
    }
    const std::string_view rest = header.substr(at + Field.size());
    return std::string(rest.substr(0, rest.find_first_of("_\n")));
}

}  // namespace tarnwick::platform
