#include "press_record.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstring>

namespace xdriver {

PressRecord::PressRecord(XSession& session) : session_(session)
{
    const char* name = DisplayString(session.Connection());
    control_ = XOpenDisplay(name);
    data_ = XOpenDisplay(name);
    int major = 0;
    int minor = 0;
    if (!control_ || !data_ || !XRecordQueryVersion(control_, &major, &minor)) {
        if (control_)
            XCloseDisplay(control_);
        if (data_)
            XCloseDisplay(data_);
        throw DriverError(std::string("Display ") + name + " has no RECORD extension");
    }
    XRecordRange* range = XRecordAllocRange();
    range->delivered_events.first = ButtonPress;
    range->delivered_events.last = ButtonPress;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    // The data connection only carries what is recorded from now on.
    XSync(control_, False);
    const auto deliver = [](XPointer closure, XRecordInterceptData* data) {
        auto* self = reinterpret_cast<PressRecord*>(closure);
        if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
            xEvent event;
            std::memcpy(&event, data->data, sizeof event);
            if ((event.u.u.type & 0x7f) == ButtonPress)
                self->deliveries_.push_back({event.u.u.detail, event.u.keyButtonPointer.event});
        }
        XRecordFreeData(data);
    };
    if (!XRecordEnableContextAsync(data_, context_, deliver, reinterpret_cast<XPointer>(this)))
        throw DriverError("The RECORD extension refused to record presses");
}

PressRecord::~PressRecord()
{
    XRecordDisableContext(control_, context_);
    XRecordFreeContext(control_, context_);
    XSync(control_, False);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
}

void PressRecord::Drain()
{
    // The server writes what it recorded to the data connection whenever it flushes its clients'
    // output, so by the time it has answered a round trip on the control connection, everything
    // recorded before is on the data connection's socket.
    XSync(control_, False);
    XRecordProcessReplies(data_);
}

std::vector<WindowId> PressRecord::TakePresses(MouseButton button)
{
    Drain();
    std::vector<WindowId> windows;
    for (const Delivery& delivery : deliveries_)
        if (delivery.button == static_cast<unsigned>(button))
            windows.push_back(delivery.window);
    deliveries_.clear();
    return windows;
}

bool IsWithin(XSession& session, WindowId window, WindowId client)
{
    for (WindowId at = window; at != 0 && at != session.Root();) {
        if (at == client)
            return true;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(session.Connection(), at, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        at = parent;
    }
    return false;
}

} // namespace xdriver
