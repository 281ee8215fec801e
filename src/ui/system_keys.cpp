#include "ui/system_keys.h"

#include "platform/messages.h"
#include "reading/text.h"

namespace tarnwick::ui {

namespace {

// Cuts each UTF-16 unit down to one char, which keeps the text intact only for ASCII.
std::string narrow(std::u16string_view ascii) {
    return std::string(ascii.begin(), ascii.end());
}

}  // namespace

// With control and alt set and functionKey 8, this gives "Ctrl+Alt+F8".
std::u16string keyName(const SystemKeySpec& key) {
    std::u16string name;
    if (key.control) {
        name += u"Ctrl+";
    }
    if (key.shift) {
        name += u"Shift+";
    }
    if (key.alt) {
        name += u"Alt+";
    }
    return name + u"F" + toText(key.functionKey);
}

std::u16string keysTooltip(const KeyStatuses& statuses) {
    std::u16string tooltip;
    for (const SystemKeySpec& key : SystemKeys) {
        if (!tooltip.empty()) {
            tooltip += u"\r\n";
        }
        tooltip += keyName(key) + u": " + platform::translate16(key.does);
        switch (statuses[static_cast<std::size_t>(key.id)]) {
            case KeyStatus::Registered:
                break;
            case KeyStatus::HeldElsewhere:
                tooltip += platform::translate16(" (not available: another program holds it)");
                break;
            case KeyStatus::Unavailable:
                tooltip += platform::translate16(" (not available)");
                break;
        }
    }
    return tooltip;
}

std::string lostKeysNotice(const KeyStatuses& statuses) {
    std::string lost;
    for (const SystemKeySpec& key : SystemKeys) {
        const KeyStatus status = statuses[static_cast<std::size_t>(key.id)];
        if (status == KeyStatus::Registered) {
            continue;
        }
        lost += lost.empty() ? "" : ", ";
        // Translators: %1 is the key, as "Ctrl+Shift+F9".
        lost += platform::fill(status == KeyStatus::HeldElsewhere
                                   ? platform::translate("%1 (held by another program)")
                                   : platform::translate("%1 (not available here)"),
                               {narrow(keyName(key))});
    }
    if (lost.empty()) {
        return lost;
    }
    // Translators: %1 is the keys, each with why it is not there.
    return platform::fill(
        platform::translate("system-wide keys not registered: %1; Tarnwick runs on without them"),
        {lost});
}

}  // namespace tarnwick::ui
