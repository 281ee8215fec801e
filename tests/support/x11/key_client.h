#pragma once

// Another X client than the program under test, for its keys: it holds key grabs of its own on
// the root window and changes the keyboard mapping as xmodmap does. Its grabs go when it does.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/x11/connection.h"

namespace tarnwick::testing::x11 {

inline constexpr std::uint32_t KeysymF9 = 0xffc6;
inline constexpr std::uint32_t KeysymF10 = 0xffc7;
inline constexpr std::uint32_t KeysymF11 = 0xffc8;
inline constexpr std::uint16_t ControlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

class KeyClient {
  public:
    explicit KeyClient(const char* display = nullptr) : connection_(connectTo(display)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_.get());
        root_ = xcb_setup_roots_iterator(setup).data->root;
        first_ = setup->min_keycode;
        count_ = setup->max_keycode - setup->min_keycode + 1;
    }
    KeyClient(const KeyClient&) = delete;
    KeyClient& operator=(const KeyClient&) = delete;

    // A passive grab of the key on the root; false when the server refuses it (BadAccess: some
    // other client holds it).
    bool grab(std::uint8_t keycode, std::uint16_t modifiers) {
        xcb_generic_error_t* error = xcb_request_check(
            connection_.get(), xcb_grab_key_checked(connection_.get(), 0, root_, modifiers, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers) {
        xcb_ungrab_key(connection_.get(), keycode, root_, modifiers);
        sync();
    }

    // The keysyms of every key code, `perKeycode()` per code.
    std::vector<std::uint32_t> mapping() {
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(
                connection_.get(),
                xcb_get_keyboard_mapping(connection_.get(), first_,
                                         static_cast<std::uint8_t>(count_)),
                nullptr),
            &std::free);
        if (!reply) {
            throw std::runtime_error("no keyboard mapping");
        }
        perKeycode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        return std::vector<std::uint32_t>(
            keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }
    int perKeycode() {
        mapping();
        return perKeycode_;
    }
    std::uint8_t firstKeycode() const { return first_; }

    // The first key code whose first keysym is `keysym`; 0 when none is.
    std::uint8_t keycodeOf(std::uint32_t keysym) {
        const std::vector<std::uint32_t> all = mapping();
        for (int i = 0; i < count_; ++i) {
            if (all[static_cast<std::size_t>(i * perKeycode_)] == keysym) {
                return static_cast<std::uint8_t>(first_ + i);
            }
        }
        return 0;
    }
    // A key code that gives no keysym at all.
    std::uint8_t unusedKeycode() {
        const std::vector<std::uint32_t> all = mapping();
        for (int i = count_ - 1; i >= 0; --i) {
            bool empty = true;
            for (int column = 0; column < perKeycode_; ++column) {
                empty = empty && all[static_cast<std::size_t>(i * perKeycode_ + column)] == 0;
            }
            if (empty) {
                return static_cast<std::uint8_t>(first_ + i);
            }
        }
        throw std::runtime_error("no unused key code");
    }
    std::vector<std::uint32_t> keysymsOf(std::uint8_t keycode) {
        const std::vector<std::uint32_t> all = mapping();
        const auto at = all.begin() + (keycode - first_) * perKeycode_;
        return std::vector<std::uint32_t>(at, at + perKeycode_);
    }
    // What xmodmap does: new keysyms for one key code (perKeycode() of them).
    void setKeysyms(std::uint8_t keycode, const std::vector<std::uint32_t>& keysyms) {
        xcb_change_keyboard_mapping(connection_.get(), 1, keycode,
                                    static_cast<std::uint8_t>(keysyms.size()), keysyms.data());
        sync();
    }

    void sync() {
        std::free(xcb_get_input_focus_reply(connection_.get(),
                                            xcb_get_input_focus(connection_.get()), nullptr));
    }

  private:
    Connection connection_;
    xcb_window_t root_ = 0;
    std::uint8_t first_ = 0;
    int count_ = 0;
    int perKeycode_ = 0;
};

}  // namespace tarnwick::testing::x11
