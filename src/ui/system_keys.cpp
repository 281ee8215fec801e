#include "ui/system_keys.h"

#include "platform/messages.h"
#include "reading/text.h"

namespace tarnwick::ui {

namespace {

std::string narrow(std::u16string_view ascii) {
    return std::string(ascii.begin(), ascii.end());
}

}  // namespace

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
        lost += narrow(keyName(key));
        lost += status == KeyStatus::HeldElsewhere ? " (held by another program)"
                                                   : " (not available here)";
    }
    if (lost.empty()) {
        return lost;
    }
    return "system-wide keys not registered: " + lost + "; Tarnwick runs on without them";
}

}  // namespace tarnwick::ui
