/*
 * Tells whether one window contains another by climbing from the inner one, with a server query
 * for each parent.
 */
#include "x_tree.h"

#include <X11/Xlib.h>

namespace xdriver {

bool IsWithin(Display* display, unsigned long window, unsigned long ancestor)
{
    const Window root = DefaultRootWindow(display);
    // The root ends the climb before it is compared, so as an ancestor it never matches.
    for (Window at = window; at != None && at != PointerRoot && at != root;) {
        if (at == ancestor)
            return true;
        Window rootReturn = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, at, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        at = parent;
    }
    return false;
}

} // namespace xdriver
