#pragma once

// One xcb connection of the screen's own, with what it learnt of the server at connection (the
// root, its visual and pixel format, the default colormap, the atoms the foreground rules need)
// and an account of the requests sent and the round trips waited for.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/x11/pixel_format.h"
#include "platform/x11/xcb_reply.h"

namespace tarnwick::platform::x11 {

struct Atoms {
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDock = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDesktop = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmTakeFocus = XCB_ATOM_NONE;
};

class XDisplay {
  public:
    // nullptr or "" = $DISPLAY. Throws std::runtime_error whose what() is one clear line for an
    // operator.
    explicit XDisplay(const char* displayName);
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    ~XDisplay();

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    std::int64_t rootWidth() const { return rootWidth_; }
    std::int64_t rootHeight() const { return rootHeight_; }
    std::uint32_t rootDepth() const { return rootDepth_; }
    xcb_colormap_t colormap() const { return colormap_; }
    std::uint32_t colormapEntries() const { return colormapEntries_; }
    // A 256-entry PseudoColor root visual.
    bool paletteDisplay() const { return paletteDisplay_; }
    const PixelFormat& format() const { return format_; }
    // Asked at connection and sent with the first requests that wait; waited for only here, the
    // first time they are needed, so a reading that needs none costs no round trip for them.
    const Atoms& atoms();

    // Every request goes out through ask() and every reply comes back through wait(), so that the
    // account holds: the first wait after new requests is one round trip.
    template <class Cookie>
    Cookie ask(Cookie cookie) {
        ++requests_;
        unanswered_ = true;
        return cookie;
    }
    // Waits for the reply to `cookie`; an error reply is freed and reads as no reply.
    template <class ReplyFunction, class Cookie>
    auto wait(ReplyFunction replyFunction, Cookie cookie) {
        countRoundTrip();
        xcb_generic_error_t* error = nullptr;
        auto* reply = replyFunction(connection_, cookie, &error);
        std::free(error);
        return Reply<std::remove_pointer_t<decltype(reply)>>(reply);
    }
    // Drops the reply of a request that turned out not to be needed.
    void discard(unsigned int sequence) { xcb_discard_reply(connection_, sequence); }

    std::uint64_t requests() const { return requests_; }
    std::uint64_t roundTrips() const { return roundTrips_; }

  private:
    void countRoundTrip() {
        if (unanswered_) {
            ++roundTrips_;
            unanswered_ = false;
        }
    }
    void askAtoms();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::int64_t rootWidth_ = 0;
    std::int64_t rootHeight_ = 0;
    std::uint32_t rootDepth_ = 0;
    xcb_colormap_t colormap_ = 0;
    std::uint32_t colormapEntries_ = 0;
    bool paletteDisplay_ = false;
    PixelFormat format_;
    Atoms atoms_;
    std::vector<xcb_intern_atom_cookie_t> atomCookies_;
    std::uint64_t requests_ = 0;
    std::uint64_t roundTrips_ = 0;
    bool unanswered_ = false;
};

}  // namespace tarnwick::platform::x11
