/*
 * Lists the client windows on the screen with their rectangles, programs and titles.
 * findShownWindows narrows the top-level windows to viewable ones that can show pixels, takes the
 * client inside each, and sends the questions about all clients before it waits for an answer.
 * bytesOf then gives a view of a reply's bytes, and propertyText picks the decoder by the
 * property's type, so text comes out as UTF-8. Those views borrow from the replies, which must
 * live until the strings are built.
 */
#include "platform/x11/shown_windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/utf8.h"
#include "platform/x11/client_window.h"
#include "platform/x11/xcb_reply.h"

namespace tarnwick::platform::x11 {

namespace {

// 64 KiB of a name: more than any title bar shows, and a bound on what one client can make us
// hold.
constexpr std::uint32_t NameLongs = 16384;

std::string fromLatin1(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Latin-1 bytes equal their Unicode code points. The cast keeps 0xE9 at 233 where char is
        // signed; without it the value would turn negative.
        platform::appendUtf8(text, static_cast<unsigned char>(byte));
    }
    return text;
}

// A client may put any bytes in a UTF8_STRING; what we hand on is always well-formed.
std::string wellFormed(std::string_view bytes) {
    constexpr std::uint32_t Replacement = 0xFFFD;
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Leads 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 only code
        // points past U+10FFFF. They get length 0, as stray continuation bytes do.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        // The mask keeps the lead's payload bits: for length 3 it is 0x0F. E2 82 AC thus goes 0x2,
        // 0x82, 0x20AC, the euro sign.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        // This bound is what lets the loop below read bytes[i + k] without running past the end.
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are malformed too.
        valid = valid && !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
                !(code >= 0xD800 && code < 0xE000) && code <= 0x10FFFF;
        if (valid) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            platform::appendUtf8(text, Replacement);
            // Only one byte is skipped, so a good character after a broken lead survives: E2 41
            // gives U+FFFD and then "A".
            ++i;
        }
    }
    return text;
}

// Compound text starts with ASCII on the left half; an escape sequence may designate another set
// there, whose characters are dropped until ASCII comes back.
std::string fromCompoundText(std::string_view bytes) {
    constexpr char Escape = 0x1B;
    std::string text;
    bool ascii = true;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == Escape) {
            // ESC, intermediate bytes (0x20-0x2F), one final byte.
            std::size_t end = i + 1;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) {
                ++end;
            }
            const std::string_view intermediates = bytes.substr(i + 1, end - i - 1);
            // Text cut off inside an escape sequence has no final byte. NUL stands in for it, and
            // the minimum below keeps i from passing the end.
            const char final = end < bytes.size() ? bytes[end] : '\0';
            // Only a sequence whose last intermediate is "(" changes the left half. ESC ( B brings
            // ASCII back, while ESC $ ( B has two intermediates and selects a multi-byte set, so
            // ascii turns false.
            if (!intermediates.empty() && intermediates.back() == '(') {
                ascii = intermediates.size() == 1 && final == 'B';
            }
            i = std::min(end + 1, bytes.size());
            continue;
        }
        // Bytes from 0x80 up are dropped whichever set is designated, so the result is plain ASCII
        // and needs no further check.
        if (ascii && (byte == '\t' || byte == '\n' || (byte >= 0x20 && byte < 0x7F))) {
            text += static_cast<char>(byte);
        }
        ++i;
    }
    return text;
}

// The view points into `reply` and must not outlive it. A missing property has format 0 and so
// gives an empty view.
std::string_view bytesOf(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 8) {
        return {};
    }
    auto* mutableReply = const_cast<xcb_get_property_reply_t*>(reply);
    return std::string_view(static_cast<const char*>(xcb_get_property_value(mutableReply)),
                            static_cast<std::size_t>(xcb_get_property_value_length(mutableReply)));
}

// WM_CLASS holds the instance name and the class name, each ended by a NUL.
std::string classOf(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->type != XCB_ATOM_STRING) {
        return {};
    }
    const std::string_view both = bytesOf(reply);
    const std::size_t instanceEnd = both.find('\0');
    if (instanceEnd == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = both.substr(instanceEnd + 1);
    // "xterm\0XTerm\0" gives "XTerm". If the closing NUL is missing, find returns npos and the
    // rest is taken whole.
    return fromLatin1(rest.substr(0, rest.find('\0')));
}

}  // namespace

std::string propertyText(const Atoms& atoms, xcb_atom_t type, std::string_view bytes) {
    // The server reports type None for a property the window does not have.
    if (type == XCB_ATOM_NONE) {
        return {};
    }
    if (type == atoms.utf8String) {
        return wellFormed(bytes);
    }
    if (type == XCB_ATOM_STRING) {
        return fromLatin1(bytes);
    }
    if (type == atoms.compoundText) {
        return fromCompoundText(bytes);
    }
    return {};
}

// False means the connection broke, and `windows` is then left as it was. Otherwise the windows
// found are appended to it.
bool findShownWindows(XDisplay& display, std::vector<ShownWindow>& windows) {
    xcb_connection_t* c = display.connection();
    if (xcb_connection_has_error(c) != 0) {
        return false;
    }
    const std::vector<TopLevel> levels = topLevels(display, rootChildren(display));
    // The two lists grow together, so index i means the same window in both, and the loop below
    // reads `clients` by it too.
    std::vector<xcb_window_t> candidates;
    std::vector<bool> overrideRedirect;
    for (const TopLevel& level : levels) {
        if (level.viewable && !level.inputOnly) {
            candidates.push_back(level.window);
            overrideRedirect.push_back(level.overrideRedirect);
        }
    }
    const std::vector<ClientInside> clients = clientsInside(display, candidates);
    // A window manager marks every client it manages; where none is marked there is none, and
    // each top-level window is its own client.
    const bool managed = std::any_of(clients.begin(), clients.end(),
                                     [](const ClientInside& client) { return client.managed; });
    std::vector<xcb_window_t> shown;
    // Walking backwards reverses the candidates' order; X itself lists a parent's children from
    // the bottom up.
    for (std::size_t i = candidates.size(); i-- > 0;) {
        const ClientInside& client = clients[i];
        // With no window manager, override-redirect windows, such as menus and tooltips, are left
        // out.
        if (client.window != 0 && (managed ? client.managed : !overrideRedirect[i])) {
            shown.push_back(client.window);
        }
    }

    const Atoms& atoms = display.atoms();
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t translate;
        xcb_get_property_cookie_t wmClass;
        xcb_get_property_cookie_t netWmName;
        xcb_get_property_cookie_t wmName;
    };
    // Every question for every window goes out before the first wait, so the round trips do not
    // add up window by window.
    std::vector<Asked> asked;
    asked.reserve(shown.size());
    for (const xcb_window_t window : shown) {
        asked.push_back(Asked{
            display.ask(xcb_get_window_attributes(c, window)),
            display.ask(xcb_get_geometry(c, window)),
            display.ask(xcb_translate_coordinates(c, window, display.root(), 0, 0)),
            display.ask(
                xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, NameLongs)),
            display.ask(
                xcb_get_property(c, 0, window, atoms.netWmName, atoms.utf8String, 0, NameLongs)),
            display.ask(
                xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, NameLongs))});
    }
    std::vector<ShownWindow> found;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // Every reply is collected, so none is left behind in the connection.
        const auto attributes = display.wait(xcb_get_window_attributes_reply, asked[i].attributes);
        const auto geometry = display.wait(xcb_get_geometry_reply, asked[i].geometry);
        // Geometry gives a position relative to the parent, which may be a window manager's frame.
        // Translating the window's own 0, 0 gives its corner on the root instead.
        const auto translated = display.wait(xcb_translate_coordinates_reply, asked[i].translate);
        const auto wmClass = display.wait(xcb_get_property_reply, asked[i].wmClass);
        const auto netWmName = display.wait(xcb_get_property_reply, asked[i].netWmName);
        const auto wmName = display.wait(xcb_get_property_reply, asked[i].wmName);
        // A window may have gone or been unmapped since it was listed, so its state is tested
        // again here. A property that is merely missing still has a reply, so an untitled window
        // stays.
        if (!attributes || !geometry || !translated || !wmClass || !netWmName || !wmName ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY || !translated->same_screen) {
            continue;
        }
        // If _NET_WM_NAME is missing or has another type, WM_NAME is used. A UTF-8 name that is
        // present but empty still wins.
        const xcb_get_property_reply_t* title =
            netWmName->type == atoms.utf8String ? netWmName.get() : wmName.get();
        const std::int32_t left = translated->dst_x;
        const std::int32_t top = translated->dst_y;
        // Right and bottom are exclusive: left 100 and width 800 give right 900.
        found.push_back(ShownWindow{
            .window = HWND{shown[i]},
            .client = RECT{left, top, left + geometry->width, top + geometry->height},
            .program = classOf(wmClass.get()),
            .title = propertyText(atoms, title->type, bytesOf(title)),
        });
    }
    // A connection lost midway makes the remaining replies null, which looks like windows that
    // have gone. This test keeps such a shortened list from being passed on as whole.
    if (xcb_connection_has_error(c) != 0) {
        return false;
    }
    windows.insert(windows.end(), found.begin(), found.end());
    return true;
}

}  // namespace tarnwick::platform::x11
