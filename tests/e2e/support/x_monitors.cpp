// RandR 1.5 monitors on the test display.
//
// The toolkit (GDK 2.24.33 as Debian 12 ships it) lists the server's RandR 1.5 monitors
// (XRRGetMonitors) as its monitors, so monitors set on one Xvfb screen (as `xrandr --setmonitor`
// sets them) are real monitors to it: screens of a multi-screen Xvfb would be separate X screens,
// not monitors of one. Two things differ from a desktop whose monitors are outputs:
// - Xvfb's one output "screen" has a monitor of its own spanning the whole screen, which the
//   toolkit would list beside the others. A monitor set with that output replaces it.
// - The toolkit reads the monitors again on RandR's screen, CRTC and output-property notices, as
//   a hotplug brings them; setting a monitor sends none of those (only a ConfigureNotify of the
//   root window, which the toolkit leaves to RandR's own notices). So each change is followed
//   by a change of an output property of the test's own, as a hotplug changes the output's EDID.
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace xdriver {
namespace {

bool Before(const Rect& a, const Rect& b)
{
    return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
}

std::string Describe(const std::vector<Rect>& monitors)
{
    std::ostringstream text;
    for (const Rect& monitor : monitors)
        text << " " << monitor;
    return text.str();
}

// Millimetres at 96 pixels per inch.
int Millimetres(int pixels)
{
    return pixels * 254 / 960;
}

} // namespace

std::vector<Rect> XSession::Monitors()
{
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(display_, root_, True, &count);
    std::vector<Rect> monitors;
    for (int i = 0; i < count; ++i)
        monitors.push_back({listed[i].x, listed[i].y, listed[i].width, listed[i].height});
    if (listed)
        XRRFreeMonitors(listed);
    return monitors;
}

void XSession::SetMonitors(const std::vector<Rect>& monitors)
{
    int major = 0;
    int minor = 0;
    if (!XRRQueryVersion(display_, &major, &minor) || major * 100 + minor < 105)
        throw DriverError("the display has no RandR 1.5: it cannot set monitors");
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
    if (!resources || resources->noutput < 1) {
        if (resources)
            XRRFreeScreenResources(resources);
        throw DriverError("the display's screen has no RandR output");
    }
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);

    int count = 0;
    XRRMonitorInfo* set = XRRGetMonitors(display_, root_, False, &count);
    for (int i = 0; i < count; ++i) {
        if (!set[i].automatic)
            XRRDeleteMonitor(display_, root_, set[i].name);
    }
    if (set)
        XRRFreeMonitors(set);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& area = monitors[i];
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display_, i == 0 ? 1 : 0);
        const std::string name = "MONITOR-" + std::to_string(i + 1);
        monitor->name = XInternAtom(display_, name.c_str(), False);
        monitor->x = area.x;
        monitor->y = area.y;
        monitor->width = area.width;
        monitor->height = area.height;
        monitor->mwidth = Millimetres(area.width);
        monitor->mheight = Millimetres(area.height);
        if (i == 0)
            monitor->outputs[0] = output;
        XRRSetMonitor(display_, root_, monitor);
        XFree(monitor);
    }
    const long change = ++monitorChanges_;
    XRRChangeOutputProperty(display_, output, GetAtom("CORVANEL_TEST_MONITORS"), XA_INTEGER, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&change), 1);
    XSync(display_, False);

    std::vector<Rect> expected = monitors;
    std::vector<Rect> listed = Monitors();
    std::sort(expected.begin(), expected.end(), Before);
    std::sort(listed.begin(), listed.end(), Before);
    if (listed != expected)
        throw DriverError("the display's monitors are" + Describe(listed) + ", not" +
                          Describe(expected));
}

} // namespace xdriver
