#include "platform/x11/key_grabs.h"

#include <algorithm>

#include "platform/x11/xcb_reply.h"

namespace tarnwick::platform::x11 {

namespace {

constexpr std::uint32_t KeysymF1 = 0xffbe;
constexpr std::uint32_t KeysymNumLock = 0xff7f;
constexpr std::uint32_t KeysymScrollLock = 0xff14;
// XKB's own event codes, in the byte after the response type.
constexpr std::uint8_t XkbNewKeyboardNotify = 0;
constexpr std::uint8_t XkbMapNotify = 1;
// Shift, Lock, Control and Mod1 to Mod5: what a key event's state says about modifiers.
constexpr std::uint16_t ModifierBits = 0xff;

std::uint16_t modifiersOf(const KeyChord& key) {
    std::uint16_t modifiers = 0;
    if (key.control) {
        modifiers |= XCB_MOD_MASK_CONTROL;
    }
    if (key.shift) {
        modifiers |= XCB_MOD_MASK_SHIFT;
    }
    if (key.alt) {
        // Where every layout puts Alt.
        modifiers |= XCB_MOD_MASK_1;
    }
    return modifiers;
}

// The server's key codes and the keysyms on each.
struct KeyboardMapping {
    std::uint8_t firstKeycode = 0;
    int perKeycode = 0;
    int count = 0;
    Reply<xcb_get_keyboard_mapping_reply_t> reply;

    std::uint32_t keysym(std::uint8_t keycode, int column) const {
        const int index = (keycode - firstKeycode) * perKeycode + column;
        return xcb_get_keyboard_mapping_keysyms(reply.get())[index];
    }
    bool holds(std::uint8_t keycode, std::uint32_t keysym) const {
        if (keycode < firstKeycode || keycode - firstKeycode >= count) {
            return false;
        }
        for (int column = 0; column < perKeycode; ++column) {
            if (this->keysym(keycode, column) == keysym) {
                return true;
            }
        }
        return false;
    }
    // The key codes that give `keysym` in the first column where any key gives it: the plain
    // key ahead of one that needs a level or group.
    std::vector<std::uint8_t> keycodesOf(std::uint32_t keysym) const {
        for (int column = 0; column < perKeycode; ++column) {
            std::vector<std::uint8_t> found;
            for (int i = 0; i < count; ++i) {
                const auto keycode = static_cast<std::uint8_t>(firstKeycode + i);
                if (this->keysym(keycode, column) == keysym) {
                    found.push_back(keycode);
                }
            }
            if (!found.empty()) {
                return found;
            }
        }
        return {};
    }
};

KeyboardMapping keyboardMapping(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    KeyboardMapping mapping;
    mapping.firstKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    mapping.reply = checkedReply(
        connection, xcb_get_keyboard_mapping_reply,
        xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)));
    if (mapping.reply && mapping.reply->keysyms_per_keycode > 0) {
        mapping.perKeycode = mapping.reply->keysyms_per_keycode;
        mapping.count =
            std::min(count, xcb_get_keyboard_mapping_keysyms_length(mapping.reply.get()) /
                                mapping.perKeycode);
    }
    return mapping;
}

// The modifier bits of Num Lock and Scroll Lock in the current modifier mapping (0 where a lock is
// on no modifier), with Caps Lock's.
std::uint16_t lockModifiers(xcb_connection_t* connection, const KeyboardMapping& mapping) {
    std::uint16_t locks = XCB_MOD_MASK_LOCK;
    const auto reply = checkedReply(connection, xcb_get_modifier_mapping_reply,
                                    xcb_get_modifier_mapping(connection));
    if (!reply) {
        return locks;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
            if (keycode != 0 && (mapping.holds(keycode, KeysymNumLock) ||
                                 mapping.holds(keycode, KeysymScrollLock))) {
                locks |= static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return locks;
}

// Every combination of the bits in `mask`, none first.
std::vector<std::uint16_t> combinations(std::uint16_t mask) {
    std::vector<std::uint16_t> all{0};
    for (unsigned modifier = 0; modifier < 8; ++modifier) {
        const auto bit = static_cast<std::uint16_t>(1u << modifier);
        if ((mask & bit) == 0) {
            continue;
        }
        const std::size_t before = all.size();
        for (std::size_t i = 0; i < before; ++i) {
            all.push_back(static_cast<std::uint16_t>(all[i] | bit));
        }
    }
    return all;
}

// The first event code of XKB on this server; 0 without it.
std::uint8_t xkbFirstEvent(xcb_connection_t* connection) {
    constexpr char name[] = "XKEYBOARD";
    const auto reply = checkedReply(connection, xcb_query_extension_reply,
                                    xcb_query_extension(connection, sizeof name - 1, name));
    return reply && reply->present ? reply->first_event : 0;
}

}  // namespace

KeyGrabs::KeyGrabs(xcb_connection_t* connection, std::vector<KeyChord> keys)
    : connection_(connection),
      keys_(std::move(keys)),
      results_(keys_.size(), GrabResult::Unavailable),
      xkbFirstEvent_(xkbFirstEvent(connection)) {
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
         it.rem > 0; xcb_screen_next(&it)) {
        roots_.push_back(it.data->root);
    }
}

KeyGrabs::~KeyGrabs() {
    ungrabAll();
    xcb_flush(connection_);
}

void KeyGrabs::grabAll() {
    ungrabAll();
    bindings_.clear();
    const KeyboardMapping mapping = keyboardMapping(connection_);
    lockModifiers_ = lockModifiers(connection_, mapping);
    const std::vector<std::uint16_t> locks = combinations(lockModifiers_);

    for (std::size_t index = 0; index < keys_.size(); ++index) {
        const KeyChord& key = keys_[index];
        const std::vector<std::uint8_t> keycodes =
            mapping.count > 0
                ? mapping.keycodesOf(KeysymF1 + static_cast<std::uint32_t>(key.functionKey - 1))
                : std::vector<std::uint8_t>{};
        GrabResult& result = results_[index];
        if (keycodes.empty()) {
            result = GrabResult::Unavailable;
            continue;
        }
        const std::uint16_t modifiers = modifiersOf(key);
        std::vector<Grab> tried;
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_window_t root : roots_) {
            for (const std::uint8_t keycode : keycodes) {
                for (const std::uint16_t lock : locks) {
                    const auto all = static_cast<std::uint16_t>(modifiers | lock);
                    tried.push_back({root, keycode, all});
                    // Not owner events: a press always comes for the root, even with the focus
                    // in one of this client's own windows.
                    cookies.push_back(xcb_grab_key_checked(connection_, 0, root, all, keycode,
                                                           XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
                }
            }
        }
        result = GrabResult::Grabbed;
        std::vector<Grab> held;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            if (const auto error = checkedRequest(connection_, cookies[i])) {
                if (error->error_code == XCB_ACCESS) {
                    result = GrabResult::HeldElsewhere;
                } else if (result == GrabResult::Grabbed) {
                    result = GrabResult::Unavailable;
                }
            } else {
                held.push_back(tried[i]);
            }
        }
        if (result != GrabResult::Grabbed) {
            // Half a key would work only in some lock states: none of it is kept.
            for (const Grab& grab : held) {
                xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
            }
            continue;
        }
        grabs_.insert(grabs_.end(), held.begin(), held.end());
        for (const std::uint8_t keycode : keycodes) {
            bindings_.push_back({keycode, modifiers, index});
        }
    }
    xcb_flush(connection_);
}

void KeyGrabs::ungrabAll() {
    for (const Grab& grab : grabs_) {
        xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
    }
    grabs_.clear();
}

KeyGrabs::Seen KeyGrabs::see(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (std::find(roots_.begin(), roots_.end(), key.event) == roots_.end()) {
            return {};
        }
        if (type == XCB_KEY_PRESS) {
            return {pressed(key.detail, key.state, key.time), false};
        }
        if (key.detail == downKeycode_) {
            downKeycode_ = 0;
            releasedKeycode_ = key.detail;
            releaseTime_ = key.time;
        }
    } else if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        return {std::nullopt, mapping.request != XCB_MAPPING_POINTER};
    } else if (xkbFirstEvent_ != 0 && type == xkbFirstEvent_) {
        // XKB spares its own clients some core MappingNotify events, and toolkits are such.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(&event)[1];
        return {std::nullopt, xkbType == XkbNewKeyboardNotify || xkbType == XkbMapNotify};
    }
    return {};
}

std::optional<std::size_t> KeyGrabs::pressed(xcb_keycode_t keycode, std::uint16_t state,
                                             xcb_timestamp_t time) {
    const bool repeat =
        keycode == downKeycode_ || (keycode == releasedKeycode_ && time == releaseTime_);
    downKeycode_ = keycode;
    if (repeat) {
        return std::nullopt;
    }
    const auto modifiers = static_cast<std::uint16_t>(state & ModifierBits & ~lockModifiers_);
    for (const Binding& binding : bindings_) {
        if (binding.keycode == keycode && binding.modifiers == modifiers) {
            return binding.key;
        }
    }
    return std::nullopt;
}

}  // namespace tarnwick::platform::x11
