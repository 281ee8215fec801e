#pragma once

// xcb replies and errors, held by owners that free() them as xcb asks, and the one way every
// caller waits for a reply: with its error read and freed, never left to arrive as an event.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace tarnwick::platform::x11 {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

template <class T>
Reply<T> own(T* reply) {
    return Reply<T>(reply);
}

// The connection, disconnected when its owner goes.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Waits for the reply to `cookie` of `replyFunction` (such as xcb_get_geometry_reply); an error
// reply is freed and reads as no reply.
template <class ReplyFunction, class Cookie>
auto checkedReply(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = replyFunction(connection, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(reply)>>(reply);
}

// Waits for the outcome of a request sent with its _checked form: its error, or null.
inline Reply<xcb_generic_error_t> checkedRequest(xcb_connection_t* connection,
                                                 xcb_void_cookie_t cookie) {
    return own(xcb_request_check(connection, cookie));
}

}  // namespace tarnwick::platform::x11
