/*
 * Talks to the X server directly through Qt's own connection to set window properties that decide
 * how the window manager treats a window. Both entry points do nothing without an X11 application,
 * a connection or a window. A hidden window has its property read, amended and written back whole,
 * so that the other values in it survive. For a visible one the taskbar request goes to the window
 * manager as a message, and the minimised state is left alone.
 */
#include "desktop/ui/taskbar.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>
#include <array>

namespace ui {
namespace {

// Waits for the server's reply. The 0 asks it to create a name it does not know yet, so
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

void AskForNoTaskbarEntry(QWidget* window) {
  auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || window == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  if (connection == nullptr) return;
  // winId() creates the native window if there is none yet, which gives the property a place
  // before the first show.
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  if (window->isVisible()) {
    // A mapped window's state belongs to the window manager: ask it, as the desktop's rules say.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = skip;
    message.data.data32[3] = 1;  // asked by a program
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens for such requests; the window concerned is named inside the message.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return;
  }
  // Kept beside what is there: Qt adds its own states to these when it maps the window.
  std::vector<xcb_atom_t> atoms;
  // The length counts 32-bit units, so up to 1024 atoms are read.
  const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  // A property that is not set comes back with format 0 and no type, which leaves the list empty.
  if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 8 bytes are 2 atoms.
    atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
  }
  for (const xcb_atom_t atom : atoms) {
    // Already asked for, so repeated calls do not pile up duplicates.
    if (atom == skip) return;
  }
  atoms.push_back(skip);
  // Replaces the whole list, which is why the present atoms were read first.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
  // xcb only queues requests; without the flush this one could sit in the buffer while the window
  // is mapped.
  xcb_flush(connection);
}

void ForgetMinimised(QWidget* window) {
  auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || window == nullptr || window->isVisible()) return;
  xcb_connection_t* connection = x11->connection();
  if (connection == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // WM_HINTS: flags, input, initial_state, then six more; the state counts only with its flag.
  constexpr std::uint32_t kStateHint = 1u << 1;
  constexpr std::uint32_t kNormalState = 1;
  // Starts as zeros, so with no hints on the window only the state flag is set below and the other
  // fields do not count.
  std::array<std::uint32_t, 9> hints{};
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, hints.size());
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (reply && reply->format == 32 && reply->type == XCB_ATOM_WM_HINTS) {
    // Copies no more than the array holds; a shorter property, say 32 bytes or 8 values, leaves
    // the ninth at zero.
    const auto count = std::min<std::size_t>(hints.size(), xcb_get_property_value_length(reply.get()) / 4);
    std::memcpy(hints.data(), xcb_get_property_value(reply.get()), count * 4);
  }
  // Adds the flag to those present: flags of 1 become 3, and the input hint stays in force.
  hints[0] |= kStateHint;
  hints[2] = kNormalState;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                      static_cast<std::uint32_t>(hints.size()), hints.data());
  xcb_flush(connection);
}

}  // namespace ui
