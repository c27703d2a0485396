// Asks the top-level X11 window of the given title to close, as a window manager
// does when the user clicks the window's close button: a WM_DELETE_WINDOW message of
// the WM_PROTOCOLS kind. Exits with 0 when a window got the message, 1 when none has
// the title, 2 without a display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace {
// Owns an xcb reply, which the library allocates with malloc, so std::free releases it when the
// pointer leaves scope.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Only-if-exists is 0, so the server creates the atom if it lacks it. A failed request yields
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Asks for at most 1024 32-bit units, so values longer than 4096 bytes are cut. A failed request
// gives an empty string, which never equals a non-empty title.
std::string title(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                  xcb_atom_t type) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr),
        &std::free);
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <window title>\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb_connect reports the screen that the display name selects, and this loop steps the roots
    // iterator to it.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");

    // Only direct children of the root are searched, not their descendants.
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    int closed = 0;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            // A window matches when either its UTF-8 _NET_WM_NAME or its WM_NAME string equals the
            // argument exactly. Every match gets the message, so two windows with one title are
            // both asked to close.
            if (title(connection, window, netName, utf8) != argv[1] &&
                title(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) != argv[1])
                continue;
            // Zero-initialising leaves the unused data words at zero. Format 32 tells the server
            // the data holds 32-bit values.
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask, the server delivers the message to the client that created
            // the window.
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            ++closed;
        }
    }
    // xcb buffers requests, so the flush pushes the queued sends out before disconnecting.
    xcb_flush(connection);
    xcb_disconnect(connection);
    return closed > 0 ? 0 : 1;
}
