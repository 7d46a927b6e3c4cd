// ignoreLateWakeups
// SDL wakes its own event wait by sending an event to the window over a second
// connection. One sent just before the window is closed may reach the server
// after the close: a BadWindow for a wakeup nobody waits for any more. Xlib's
// default handler would end the program with it, in the middle of its exit.
#include "platform/sdl/x11Errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

XErrorHandler xlibHandler = nullptr;

int onXError(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return xlibHandler ? xlibHandler(display, e) : 0;
}

}  // namespace

namespace sdl {

void ignoreLateWakeups() {
    static bool done = false;
    if (done) return;
    done = true;
    xlibHandler = XSetErrorHandler(onXError);
}

}  // namespace sdl
