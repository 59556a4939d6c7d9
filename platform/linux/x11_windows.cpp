#include "platform/linux/x11_windows.h"

#include "platform/linux/loaded_symbol.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <string_view>
#include <xcb/xcb.h>

namespace zarpel::platform {
namespace {

// The X client library's functions that are used here, loaded on the first call.
struct Xcb {
    decltype(&xcb_connect) connect;
    decltype(&xcb_connection_has_error) connectionHasError;
    decltype(&xcb_disconnect) disconnect;
    decltype(&xcb_get_setup) getSetup;
    decltype(&xcb_setup_roots_iterator) setupRootsIterator;
    decltype(&xcb_screen_next) screenNext;
    decltype(&xcb_intern_atom) internAtom;
    decltype(&xcb_intern_atom_reply) internAtomReply;
    decltype(&xcb_get_property) getProperty;
    decltype(&xcb_get_property_reply) getPropertyReply;
    decltype(&xcb_get_property_value) getPropertyValue;
    decltype(&xcb_get_property_value_length) getPropertyValueLength;
    decltype(&xcb_query_tree) queryTree;
    decltype(&xcb_query_tree_reply) queryTreeReply;
    decltype(&xcb_query_tree_children) queryTreeChildren;
    decltype(&xcb_query_tree_children_length) queryTreeChildrenLength;
    decltype(&xcb_get_window_attributes) getWindowAttributes;
    decltype(&xcb_get_window_attributes_reply) getWindowAttributesReply;
    decltype(&xcb_send_event) sendEvent;
    decltype(&xcb_configure_window) configureWindow;
    decltype(&xcb_set_input_focus) setInputFocus;
    decltype(&xcb_get_input_focus) getInputFocus;
    decltype(&xcb_get_input_focus_reply) getInputFocusReply;
};

std::optional<Xcb> load()
{
    // Never unloaded: Qt's own X connection may use the same library.
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    Xcb x{};
    const bool all =
        resolve(library, "xcb_connect", x.connect) &&
        resolve(library, "xcb_connection_has_error", x.connectionHasError) &&
        resolve(library, "xcb_disconnect", x.disconnect) &&
        resolve(library, "xcb_get_setup", x.getSetup) &&
        resolve(library, "xcb_setup_roots_iterator", x.setupRootsIterator) &&
        resolve(library, "xcb_screen_next", x.screenNext) &&
        resolve(library, "xcb_intern_atom", x.internAtom) &&
        resolve(library, "xcb_intern_atom_reply", x.internAtomReply) &&
        resolve(library, "xcb_get_property", x.getProperty) &&
        resolve(library, "xcb_get_property_reply", x.getPropertyReply) &&
        resolve(library, "xcb_get_property_value", x.getPropertyValue) &&
        resolve(library, "xcb_get_property_value_length", x.getPropertyValueLength) &&
        resolve(library, "xcb_query_tree", x.queryTree) &&
        resolve(library, "xcb_query_tree_reply", x.queryTreeReply) &&
        resolve(library, "xcb_query_tree_children", x.queryTreeChildren) &&
        resolve(library, "xcb_query_tree_children_length", x.queryTreeChildrenLength) &&
        resolve(library, "xcb_get_window_attributes", x.getWindowAttributes) &&
        resolve(library, "xcb_get_window_attributes_reply", x.getWindowAttributesReply) &&
        resolve(library, "xcb_send_event", x.sendEvent) &&
        resolve(library, "xcb_configure_window", x.configureWindow) &&
        resolve(library, "xcb_set_input_focus", x.setInputFocus) &&
        resolve(library, "xcb_get_input_focus", x.getInputFocus) &&
        resolve(library, "xcb_get_input_focus_reply", x.getInputFocusReply);
    if (!all) {
        return std::nullopt;
    }
    return x;
}

const Xcb* xcb()
{
    static const std::optional<Xcb> functions = load();
    return functions ? &*functions : nullptr;
}

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using Owned = std::unique_ptr<Reply, Free>;

// One connection to the display, for one request to bring a window forward.
class Display {
public:
    Display()
        : connection_(xcb()->connect(nullptr, &screenNumber_))
    {
    }
    ~Display() { xcb()->disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool connected() const { return xcb()->connectionHasError(connection_) == 0; }

    xcb_window_t root() const
    {
        xcb_screen_iterator_t screen = xcb()->setupRootsIterator(xcb()->getSetup(connection_));
        for (int i = 0; i < screenNumber_ && screen.rem > 0; ++i) {
            xcb()->screenNext(&screen);
        }
        return screen.data->root;
    }

    xcb_atom_t atom(std::string_view name) const
    {
        const Owned<xcb_intern_atom_reply_t> reply(xcb()->internAtomReply(
            connection_,
            xcb()->internAtom(connection_, 0, static_cast<uint16_t>(name.size()), name.data()),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A property made of 32-bit values (windows, atoms, cardinals); empty when it is not set.
    std::vector<uint32_t> values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        const Owned<xcb_get_property_reply_t> reply(xcb()->getPropertyReply(
            connection_, xcb()->getProperty(connection_, 0, window, property, type, 0, 4096),
            nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* first = static_cast<const uint32_t*>(xcb()->getPropertyValue(reply.get()));
        const int bytes = xcb()->getPropertyValueLength(reply.get());
        return {first, first + bytes / 4};
    }

    // The root's children from the bottom of the stack to the top.
    std::vector<xcb_window_t> children(xcb_window_t window) const
    {
        const Owned<xcb_query_tree_reply_t> reply(
            xcb()->queryTreeReply(connection_, xcb()->queryTree(connection_, window), nullptr));
        if (!reply) {
            return {};
        }
        const xcb_window_t* first = xcb()->queryTreeChildren(reply.get());
        return {first, first + xcb()->queryTreeChildrenLength(reply.get())};
    }

    bool viewable(xcb_window_t window) const
    {
        const Owned<xcb_get_window_attributes_reply_t> reply(xcb()->getWindowAttributesReply(
            connection_, xcb()->getWindowAttributes(connection_, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t* connection() const { return connection_; }

    // Waits until the server has carried out every request sent so far: one that is still
    // unread when the connection closes may be dropped with it.
    void sync() const
    {
        const Owned<xcb_get_input_focus_reply_t> reply(
            xcb()->getInputFocusReply(connection_, xcb()->getInputFocus(connection_), nullptr));
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
};

// The window manager's own request, as a pager sends it for the user (source 2), so that focus
// stealing prevention does not hold it back: the user asked for PowerPoint.
void requestActivation(const Display& display, xcb_window_t root, xcb_atom_t activeWindow,
                       xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = activeWindow;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb()->sendEvent(display.connection(), 0, root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&message));
}

void raiseAndFocus(const Display& display, xcb_window_t window)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb()->configureWindow(display.connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb()->setInputFocus(display.connection(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
}

} // namespace

void bringToFront(const std::vector<int>& processes)
{
    if (processes.empty() || std::getenv("DISPLAY") == nullptr || xcb() == nullptr) {
        return;
    }
    const Display display;
    if (!display.connected()) {
        return;
    }
    const xcb_window_t root = display.root();
    const xcb_atom_t activeWindow = display.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t pidAtom = display.atom("_NET_WM_PID");
    // A window manager lists the windows it manages; without one they are the root's children.
    std::vector<xcb_window_t> windows =
        display.values(root, display.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const bool managed = !windows.empty();
    if (!managed) {
        windows = display.children(root);
    }
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        const std::vector<uint32_t> pid = display.values(*window, pidAtom, XCB_ATOM_CARDINAL);
        if (pid.empty() || std::find(processes.begin(), processes.end(),
                                     static_cast<int>(pid.front())) == processes.end()) {
            continue;
        }
        if (managed) {
            requestActivation(display, root, activeWindow, *window);
        } else if (display.viewable(*window)) {
            raiseAndFocus(display, *window);
        } else {
            continue;
        }
        display.sync();
        return;
    }
}

} // namespace zarpel::platform
