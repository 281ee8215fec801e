#pragma once

// The system-wide keys: one row per key, as both front ends register them (a passive grab on the
// X root, RegisterHotKey on Windows) and route them to FormTarnwick. They work whichever window
// has the keyboard focus.
//
// Adding a key is one more value of SystemKeyId and one more row of SystemKeys, in the same
// order: the function key, what it does (for the tooltip of CommandStop) and the FormTarnwick
// handler that it runs. Both front ends pick the row up from here; neither needs a change.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "ui/form_tarnwick.h"

namespace tarnwick::ui {

enum class SystemKeyId {
    ReadNow,
    StartStop,
    CopyLastReading,
    Cross,
    SuggestPoint,
};

struct SystemKeySpec {
    SystemKeyId id{};
    // F1 is 1. Function keys only: both platforms name them the same way and no layout moves
    // them.
    int functionKey = 0;
    // Held together with the function key; Caps Lock, Num Lock and Scroll Lock do not matter.
    bool control = true;
    bool shift = true;
    bool alt = false;
    // What the key does, as the tooltip of CommandStop lists it, in English: the tooltip shows it
    // in the operator's language.
    std::string_view does{};
    // What a press runs; the front end calls it on the user-interface thread, like a click.
    void (FormTarnwick::*action)() = nullptr;
};

// In the order of SystemKeyId.
inline constexpr auto SystemKeys = std::to_array<SystemKeySpec>({
    // Read now is a tick's whole work at once; the timer is not touched and keeps its rhythm.
    {.id = SystemKeyId::ReadNow,
     .functionKey = 9,
     .does = platform::translatable("read now"),
     .action = &FormTarnwick::OnTimerTick},
    {.id = SystemKeyId::StartStop,
     .functionKey = 10,
     // The buttons' own names, which no language changes.
     .does = "Start / Stop",
     .action = &FormTarnwick::OnStartStop},
    {.id = SystemKeyId::CopyLastReading,
     .functionKey = 11,
     .does = platform::translatable("copy the last reading"),
     .action = &FormTarnwick::OnCopyLastReading},
    {.id = SystemKeyId::Cross,
     .functionKey = 8,
     .does = platform::translatable("open / close Tarnwick - Cross"),
     .action = &FormTarnwick::OnToggleCross},
    // Not F12: Windows keeps it for the debugger, and RegisterHotKey must not take it.
    {.id = SystemKeyId::SuggestPoint,
     .functionKey = 7,
     .does = platform::translatable("suggest a point"),
     .action = &FormTarnwick::OnSuggestPoint},
});

// Inside Tarnwick's own window only, Ctrl+Shift and this letter copy the last reading too.
inline constexpr char16_t InWindowCopyLetter = u'C';

constexpr const SystemKeySpec& systemKey(SystemKeyId id) {
    return SystemKeys[static_cast<std::size_t>(id)];
}

// What a press of the key does to the form.
inline void press(FormTarnwick& form, SystemKeyId id) {
    (form.*systemKey(id).action)();
}

// "Ctrl+Shift+F9".
std::u16string keyName(const SystemKeySpec& key);

// How a front end fared with each key.
enum class KeyStatus {
    Registered,
    HeldElsewhere,  // another program holds it (X BadAccess, RegisterHotKey refused)
    Unavailable,    // not on this keyboard, or no display to register it with
};

using KeyStatuses = std::array<KeyStatus, SystemKeys.size()>;

// The tooltip of CommandStop: one line per key, "Ctrl+Shift+F9: leer ahora", with a mark on each
// key that could not be had. Lines end in CR LF, except the last.
std::u16string keysTooltip(const KeyStatuses& statuses);

// The one line of notice about keys that could not be had, without a line break; empty when every
// key is registered.
std::string lostKeysNotice(const KeyStatuses& statuses);

// Rows in the order of their ids, each a function key that Windows has a key code for, and no
// two the same.
static_assert([] {
    for (std::size_t i = 0; i < SystemKeys.size(); ++i) {
        const SystemKeySpec& key = SystemKeys[i];
        if (static_cast<std::size_t>(key.id) != i || key.functionKey < 1 || key.functionKey > 24) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const SystemKeySpec& other = SystemKeys[j];
            if (other.functionKey == key.functionKey && other.control == key.control &&
                other.shift == key.shift && other.alt == key.alt) {
                return false;
            }
        }
    }
    return true;
}());

}  // namespace tarnwick::ui
