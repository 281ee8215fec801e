#pragma once

// System-wide keys on X11: passive grabs on every root window of a connection, whatever the state
// of Caps Lock, Num Lock and Scroll Lock, taken again when the keyboard mapping changes, and the
// presses they bring told from auto-repeats.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick::platform::x11 {

// A function key (F1 is 1) held with modifiers.
struct KeyChord {
    int functionKey = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
};

enum class GrabResult {
    Grabbed,
    HeldElsewhere,  // another client holds it
    Unavailable,    // the keyboard lacks it, or the server refused it otherwise
};

class KeyGrabs {
  public:
    // Grabs nothing yet. `connection` must outlive this; it is not owned.
    KeyGrabs(xcb_connection_t* connection, std::vector<KeyChord> keys);
    KeyGrabs(const KeyGrabs&) = delete;
    KeyGrabs& operator=(const KeyGrabs&) = delete;
    // Lets go of every grab.
    ~KeyGrabs();

    // Lets go of what it holds and grabs each key again on the current mapping. A key that cannot
    // be had in every lock state is not kept at all.
    void grabAll();
    // One per key, in the order given.
    const std::vector<GrabResult>& results() const { return results_; }

    // What an event from the connection means here.
    struct Seen {
        std::optional<std::size_t> pressed;  // the key pressed, not a repeat of it
        bool mappingChanged = false;         // grabAll() is due
    };
    Seen see(const xcb_generic_event_t& event);

  private:
    struct Grab {
        xcb_window_t root;
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };
    // A key code and modifiers (without the locks) that mean key `key`.
    struct Binding {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
        std::size_t key;
    };

    void ungrabAll();
    std::optional<std::size_t> pressed(xcb_keycode_t keycode, std::uint16_t state,
                                       xcb_timestamp_t time);

    xcb_connection_t* connection_;
    std::vector<KeyChord> keys_;
    std::vector<GrabResult> results_;
    std::uint8_t xkbFirstEvent_ = 0;  // 0: no XKB on the server
    std::vector<xcb_window_t> roots_;
    std::vector<Grab> grabs_;
    std::vector<Binding> bindings_;
    std::uint16_t lockModifiers_ = 0;
    // Auto-repeat: the key that is down, and the last release (a repeat comes as a release and a
    // press of the same time unless the server tells repeats apart).
    xcb_keycode_t downKeycode_ = 0;
    xcb_keycode_t releasedKeycode_ = 0;
    xcb_timestamp_t releaseTime_ = 0;
};

}  // namespace tarnwick::platform::x11
