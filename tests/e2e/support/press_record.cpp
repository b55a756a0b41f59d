#include "press_record.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <xcb/xcb.h>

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
    // A client's ids share the bits outside this mask, which the server names at connection.
    xcb_connection_t* probe = xcb_connect(name, nullptr);
    if (!xcb_connection_has_error(probe))
        resourceMask_ = xcb_get_setup(probe)->resource_id_mask;
    xcb_disconnect(probe);
    if (resourceMask_ == 0) {
        XCloseDisplay(control_);
        XCloseDisplay(data_);
        throw DriverError(std::string("Display ") + name + " names no resource id mask");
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
                self->deliveries_.push_back(
                    {event.u.u.detail, {event.u.keyButtonPointer.event, data->id_base}});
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

std::vector<PressRecord::Delivery> PressRecord::TakePresses(MouseButton button)
{
    Drain();
    std::vector<Delivery> presses;
    for (const auto& [pressed, delivery] : deliveries_)
        if (pressed == static_cast<unsigned>(button))
            presses.push_back(delivery);
    deliveries_.clear();
    return presses;
}

unsigned long PressRecord::ClientOf(WindowId window) const
{
    return window & ~resourceMask_;
}

bool PressRecord::Reached(const std::vector<Delivery>& presses, WindowId window) const
{
    for (const Delivery& delivery : presses)
        if (delivery.client == ClientOf(window))
            return true;
    return false;
}

} // namespace xdriver
