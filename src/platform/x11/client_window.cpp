#include "platform/x11/client_window.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/x11/cross_window_marks.h"

namespace tarnwick::platform::x11 {

namespace {

// How deep inside its frame a window manager may put a client; frames nest two or three deep.
constexpr int FrameDepth = 6;

}  // namespace

bool isCrossRole(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 8) {
        return false;
    }
    auto* mutableReply = const_cast<xcb_get_property_reply_t*>(reply);
    const std::string_view value(
        static_cast<const char*>(xcb_get_property_value(mutableReply)),
        static_cast<std::size_t>(xcb_get_property_value_length(mutableReply)));
    return value == std::string_view(CrossWindowRole);
}

std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (reply == nullptr || reply->type != type || reply->format != 32) {
        return {};
    }
    auto* mutableReply = const_cast<xcb_get_property_reply_t*>(reply);
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(mutableReply));
    return std::vector<std::uint32_t>(
        first, first + xcb_get_property_value_length(mutableReply) / sizeof(std::uint32_t));
}

xcb_window_t clientInside(XDisplay& display, xcb_window_t topLevel, bool* managed) {
    const ClientInside found = clientsInside(display, {topLevel}).front();
    if (managed != nullptr) {
        *managed = found.managed;
    }
    return found.window;
}

std::vector<ClientInside> clientsInside(XDisplay& display,
                                        const std::vector<xcb_window_t>& topLevels) {
    xcb_connection_t* c = display.connection();
    const xcb_atom_t wmState = display.atoms().wmState;
    struct Search {
        std::vector<xcb_window_t> level;
        bool done = false;
    };
    std::vector<ClientInside> found(topLevels.size());
    std::vector<Search> searches(topLevels.size());
    for (std::size_t t = 0; t < topLevels.size(); ++t) {
        found[t].window = topLevels[t];
        searches[t].level = {topLevels[t]};
    }
    // One level of every frame per round trip: WM_STATE and the children of every window on it.
    for (int depth = 0; depth < FrameDepth; ++depth) {
        struct Asked {
            xcb_get_property_cookie_t state;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<std::vector<Asked>> asked(searches.size());
        bool any = false;
        for (std::size_t t = 0; t < searches.size(); ++t) {
            if (searches[t].done) {
                continue;
            }
            for (const xcb_window_t window : searches[t].level) {
                asked[t].push_back(
                    Asked{display.ask(xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 0)),
                          display.ask(xcb_query_tree(c, window))});
                any = true;
            }
        }
        if (!any) {
            break;
        }
        for (std::size_t t = 0; t < searches.size(); ++t) {
            Search& search = searches[t];
            if (search.done) {
                continue;
            }
            // Every reply is collected, so none is left behind in the connection.
            xcb_window_t client = 0;
            bool gone = false;
            std::vector<xcb_window_t> next;
            for (std::size_t i = 0; i < asked[t].size(); ++i) {
                const auto state = display.wait(xcb_get_property_reply, asked[t][i].state);
                const auto tree = display.wait(xcb_query_tree_reply, asked[t][i].tree);
                if (!state || !tree) {
                    gone = gone || search.level[i] == topLevels[t];
                    continue;
                }
                if (client == 0 && state->type != XCB_ATOM_NONE) {
                    client = search.level[i];
                }
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                next.insert(next.end(), children,
                            children + xcb_query_tree_children_length(tree.get()));
            }
            if (gone) {
                found[t] = ClientInside{};
                search.done = true;
            } else if (client != 0) {
                found[t] = ClientInside{client, true};
                search.done = true;
            } else {
                search.level = std::move(next);
                search.done = search.level.empty();
            }
        }
    }
    return found;
}

xcb_window_t topLevelOf(XDisplay& display, xcb_window_t window) {
    const xcb_window_t root = display.root();
    while (window != root) {
        const auto tree = display.wait(xcb_query_tree_reply,
                                       display.ask(xcb_query_tree(display.connection(), window)));
        if (!tree) {
            return 0;
        }
        if (tree->parent == root || tree->parent == XCB_NONE) {
            return window;
        }
        window = tree->parent;
    }
    return window;
}

std::vector<ClientTraits> clientTraits(XDisplay& display,
                                       const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = display.connection();
    const Atoms& atoms = display.atoms();
    struct Asked {
        xcb_get_property_cookie_t hints;
        xcb_get_property_cookie_t protocols;
        xcb_get_property_cookie_t type;
        xcb_get_property_cookie_t role;
    };
    std::vector<Asked> asked;
    for (const xcb_window_t window : windows) {
        asked.push_back(Asked{
            display.ask(xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 2)),
            display.ask(xcb_get_property(c, 0, window, atoms.wmProtocols, XCB_ATOM_ATOM, 0, 64)),
            display.ask(
                xcb_get_property(c, 0, window, atoms.netWmWindowType, XCB_ATOM_ATOM, 0, 64)),
            display.ask(xcb_get_property(c, 0, window, atoms.wmWindowRole, XCB_ATOM_STRING, 0,
                                         sizeof CrossWindowRole))});
    }
    std::vector<ClientTraits> traits;
    for (const Asked& a : asked) {
        const auto hints = display.wait(xcb_get_property_reply, a.hints);
        const auto protocols = display.wait(xcb_get_property_reply, a.protocols);
        const auto type = display.wait(xcb_get_property_reply, a.type);
        const auto role = display.wait(xcb_get_property_reply, a.role);
        // ICCCM WM_HINTS: flags, then input; InputHint is bit 0.
        const std::vector<std::uint32_t> hint = values32(hints.get(), XCB_ATOM_WM_HINTS);
        const std::vector<std::uint32_t> offered = values32(protocols.get(), XCB_ATOM_ATOM);
        const std::vector<std::uint32_t> types = values32(type.get(), XCB_ATOM_ATOM);
        const auto holds = [](const std::vector<std::uint32_t>& list, xcb_atom_t atom) {
            return std::find(list.begin(), list.end(), atom) != list.end();
        };
        traits.push_back(ClientTraits{
            .refusesInput = hint.size() >= 2 && (hint[0] & 1) != 0 && hint[1] == 0 &&
                            !holds(offered, atoms.wmTakeFocus),
            .desktop = holds(types, atoms.netWmWindowTypeDesktop),
            .dock = holds(types, atoms.netWmWindowTypeDock),
            .cross = isCrossRole(role.get()),
        });
    }
    return traits;
}

std::vector<TopLevel> topLevels(XDisplay& display, const std::vector<xcb_window_t>& children) {
    xcb_connection_t* c = display.connection();
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Asked> asked;
    for (const xcb_window_t window : children) {
        asked.push_back(Asked{display.ask(xcb_get_window_attributes(c, window)),
                              display.ask(xcb_get_geometry(c, window))});
    }
    std::vector<TopLevel> levels;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto attributes = display.wait(xcb_get_window_attributes_reply, asked[i].attributes);
        const auto geometry = display.wait(xcb_get_geometry_reply, asked[i].geometry);
        TopLevel level{.window = children[i]};
        if (attributes && geometry) {
            level.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            level.inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
            level.overrideRedirect = attributes->override_redirect != 0;
            level.border = geometry->border_width;
            level.left = geometry->x;
            level.top = geometry->y;
            level.right = level.left + geometry->width + 2 * level.border;
            level.bottom = level.top + geometry->height + 2 * level.border;
        }
        levels.push_back(level);
    }
    return levels;
}

std::vector<xcb_window_t> rootChildren(XDisplay& display) {
    const auto tree = display.wait(
        xcb_query_tree_reply, display.ask(xcb_query_tree(display.connection(), display.root())));
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children,
                                     children + xcb_query_tree_children_length(tree.get()));
}

}  // namespace tarnwick::platform::x11
