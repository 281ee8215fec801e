#pragma once

// One xcb connection of the screen's own, with what it learnt of the server at connection (the
// root, its visual and pixel format, the default colormap, the atoms the foreground rules need)
// and an account of the requests sent and the round trips waited for.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/pixel_format.h"
#include "platform/x11/xcb_reply.h"

namespace tarnwick::platform::x11 {

struct Atoms {
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDock = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDesktop = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmTakeFocus = XCB_ATOM_NONE;
    // The types and names that a window's title comes in.
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
    // Which of a program's windows a window is; Tarnwick's cross window carries its own.
    xcb_atom_t wmWindowRole = XCB_ATOM_NONE;
    // _NET_WM_CM_S<screen>, owned by the compositing manager of the screen while one runs.
    xcb_atom_t compositorSelection = XCB_ATOM_NONE;
};

class XDisplay {
  public:
    // nullptr or "" = $DISPLAY. Throws std::runtime_error whose what() is one clear line for an
    // operator.
    explicit XDisplay(const char* displayName);
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    xcb_connection_t* connection() const { return connection_.get(); }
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
        return checkedReply(connection_.get(), replyFunction, cookie);
    }
    // Waits for the outcome of a request sent with its _checked form: true when it failed. Each
    // such request is checked on its own, or its error stays queued on the connection.
    bool failed(xcb_void_cookie_t cookie) {
        countRoundTrip();
        return checkedRequest(connection_.get(), cookie) != nullptr;
    }
    // For a request that xcb sends by itself (an extension's query) and the wait for its answer,
    // so that they are counted as ask() and wait() count theirs.
    void countRequest() {
        ++requests_;
        unanswered_ = true;
    }
    void countWait() { countRoundTrip(); }
    // Drops the reply of a request that turned out not to be needed.
    void discard(unsigned int sequence) { xcb_discard_reply(connection_.get(), sequence); }

    std::uint64_t requests() const { return requests_; }
    std::uint64_t roundTrips() const { return roundTrips_; }

  private:
    void countRoundTrip() {
        if (unanswered_) {
            ++roundTrips_;
            unanswered_ = false;
        }
    }
    void askAtoms(int screenNumber);

    Connection connection_;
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
