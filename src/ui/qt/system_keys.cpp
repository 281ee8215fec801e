#include "ui/qt/system_keys.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// The grabs live on Qt's own connection rather than on a second one of their own. Copying the
// last reading makes Tarnwick the owner of the clipboard selection, and Qt sets the owner with the
// time of the last event it has seen; the X server ignores an owner set at a time older than the
// last change of owner, so once another program has copied something, a copy started by a press
// that only a second connection saw would quietly not happen. On Qt's connection the press itself
// gives Qt its time. It also spares a second socket and its event handling. The filter sees each
// event before Qt takes its time and lets it through, so the action runs queued, after that.

#include "platform/x11/xcb_reply.h"

namespace tarnwick::ui::qt {

namespace {

using platform::x11::own;
using platform::x11::Reply;

constexpr std::uint32_t KeysymF1 = 0xffbe;
constexpr std::uint32_t KeysymNumLock = 0xff7f;
constexpr std::uint32_t KeysymScrollLock = 0xff14;
// XKB's own event codes, in the byte after the response type.
constexpr std::uint8_t XkbNewKeyboardNotify = 0;
constexpr std::uint8_t XkbMapNotify = 1;
// Shift, Lock, Control and Mod1 to Mod5: what a key event's state says about modifiers.
constexpr std::uint16_t ModifierBits = 0xff;

std::uint16_t modifiersOf(const SystemKeySpec& key) {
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
    mapping.reply = own(xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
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
    const auto reply = own(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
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
    const auto reply = own(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr));
    return reply && reply->present ? reply->first_event : 0;
}

}  // namespace

OperatorKeys::OperatorKeys(FormTarnwick& form, QWidget& window, QWidget& commandStop)
    : form_(form), commandStop_(commandStop) {
    copyShortcut_ = std::make_unique<QShortcut>(
        QKeySequence(Qt::CTRL | Qt::SHIFT | static_cast<Qt::Key>(InWindowCopyLetter)), &window);
    connect(copyShortcut_.get(), &QShortcut::activated, this,
            [this] { form_.OnCopyLastReading(); });

    statuses_.fill(KeyStatus::Unavailable);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        connection_ = x11->connection();
    }
    if (connection_ != nullptr) {
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
             it.rem > 0; xcb_screen_next(&it)) {
            roots_.push_back(it.data->root);
        }
        xkbFirstEvent_ = xkbFirstEvent(connection_);
        QCoreApplication::instance()->installNativeEventFilter(this);
        grabAll();
    } else {
        report();
    }
}

OperatorKeys::~OperatorKeys() {
    if (connection_ != nullptr) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
        ungrabAll();
        xcb_flush(connection_);
    }
}

void OperatorKeys::grabAll() {
    ungrabAll();
    bindings_.clear();
    const KeyboardMapping mapping = keyboardMapping(connection_);
    lockModifiers_ = lockModifiers(connection_, mapping);
    const std::vector<std::uint16_t> locks = combinations(lockModifiers_);

    for (const SystemKeySpec& key : SystemKeys) {
        const std::vector<std::uint8_t> keycodes =
            mapping.count > 0
                ? mapping.keycodesOf(KeysymF1 + static_cast<std::uint32_t>(key.functionKey - 1))
                : std::vector<std::uint8_t>{};
        KeyStatus& status = statuses_[static_cast<std::size_t>(key.id)];
        if (keycodes.empty()) {
            status = KeyStatus::Unavailable;
            continue;
        }
        const std::uint16_t modifiers = modifiersOf(key);
        std::vector<Grab> tried;
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint32_t root : roots_) {
            for (const std::uint8_t keycode : keycodes) {
                for (const std::uint16_t lock : locks) {
                    const auto all = static_cast<std::uint16_t>(modifiers | lock);
                    tried.push_back({root, keycode, all});
                    // Not owner events: a press always comes for the root, even with the focus
                    // in Tarnwick's own window.
                    cookies.push_back(xcb_grab_key_checked(connection_, 0, root, all, keycode,
                                                           XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
                }
            }
        }
        status = KeyStatus::Registered;
        std::vector<Grab> held;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            if (const auto error = own(xcb_request_check(connection_, cookies[i]))) {
                if (error->error_code == XCB_ACCESS) {
                    status = KeyStatus::HeldElsewhere;
                } else if (status == KeyStatus::Registered) {
                    status = KeyStatus::Unavailable;
                }
            } else {
                held.push_back(tried[i]);
            }
        }
        if (status != KeyStatus::Registered) {
            // Half a key would work only in some lock states: none of it is kept.
            for (const Grab& grab : held) {
                xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
            }
            continue;
        }
        grabs_.insert(grabs_.end(), held.begin(), held.end());
        for (const std::uint8_t keycode : keycodes) {
            bindings_.push_back({keycode, modifiers, key.id});
        }
    }
    xcb_flush(connection_);
    ++grabRounds_;
    report();
}

void OperatorKeys::ungrabAll() {
    for (const Grab& grab : grabs_) {
        xcb_ungrab_key(connection_, grab.keycode, grab.root, grab.modifiers);
    }
    grabs_.clear();
}

void OperatorKeys::scheduleGrab() {
    // A change of layout comes as several events; one new set of grabs covers them all.
    if (!grabScheduled_) {
        grabScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            grabScheduled_ = false;
            grabAll();
        });
    }
}

void OperatorKeys::report() {
    KeyStatuses unreported = statuses_;
    bool any = false;
    for (std::size_t i = 0; i < unreported.size(); ++i) {
        if (unreported[i] == KeyStatus::Registered || reported_[i]) {
            unreported[i] = KeyStatus::Registered;
        } else {
            reported_[i] = true;
            any = true;
        }
    }
    if (any) {
        std::fprintf(stderr, "tarnwick: %s\n", lostKeysNotice(unreported).c_str());
    }
    commandStop_.setToolTip(
        QString::fromStdU16String(keysTooltip(statuses_)).replace(QLatin1String("\r\n"), "\n"));
}

bool OperatorKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (std::find(roots_.begin(), roots_.end(), key->event) == roots_.end()) {
            return false;
        }
        if (type == XCB_KEY_PRESS) {
            onKeyPress(key->detail, key->state, key->time);
        } else if (key->detail == downKeycode_) {
            downKeycode_ = 0;
            releasedKeycode_ = key->detail;
            releaseTime_ = key->time;
        }
    } else if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER) {
            scheduleGrab();
        }
    } else if (xkbFirstEvent_ != 0 && type == xkbFirstEvent_) {
        // XKB spares its own clients some core MappingNotify events, and Qt is one.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
        if (xkbType == XkbNewKeyboardNotify || xkbType == XkbMapNotify) {
            scheduleGrab();
        }
    }
    // Qt sees every event too: it takes the time of a key press from it.
    return false;
}

void OperatorKeys::onKeyPress(std::uint8_t keycode, std::uint16_t state, std::uint32_t time) {
    const bool repeat =
        keycode == downKeycode_ || (keycode == releasedKeycode_ && time == releaseTime_);
    downKeycode_ = keycode;
    if (repeat) {
        return;
    }
    const auto modifiers = static_cast<std::uint16_t>(state & ModifierBits & ~lockModifiers_);
    for (const Binding& binding : bindings_) {
        if (binding.keycode == keycode && binding.modifiers == modifiers) {
            const SystemKeyId key = binding.key;
            QTimer::singleShot(0, this, [this, key] { press(form_, key); });
            return;
        }
    }
}

}  // namespace tarnwick::ui::qt
