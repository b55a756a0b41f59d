/*
 * Runs xsettingsd on a settings file in a private directory and judges its progress by what it
 * publishes on the X display. Starting and changing both write the file first and then poll the
 * published property, watching the process meanwhile.
 */
#include "settings_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>

namespace xdriver {

SettingsManager::SettingsManager(XSession& x, const std::string& settings) : x_(x)
{
    WriteFile(directory_ / "settings", settings);
    ProcessOptions options;
    options.program = "/usr/bin/xsettingsd";
    options.arguments = {"--config", (directory_ / "settings").string()};
    manager_ = std::make_unique<Process>(options);
    x_.PollUntil(
        "the settings manager to publish its settings", [&] { return !Published().empty(); },
        Deadline(), manager_.get());
}

// Members go in reverse order: the process is killed before its settings directory is removed.
SettingsManager::~SettingsManager() = default;

void SettingsManager::Change(const std::string& settings)
{
    // Read before the signal, so that the new publication cannot be mistaken for the old. If the
    // published bytes never differ, the wait cannot succeed.
    const std::string before = Published();
    WriteFile(directory_ / "settings", settings);
    // The manager reads its settings again on a hang-up.
    ::kill(manager_->Pid(), SIGHUP);
    x_.PollUntil(
        "the settings manager to publish the changed settings",
        [&] { return Published() != before; }, Deadline(), manager_.get());
}

std::string SettingsManager::Published()
{
    Display* display = x_.Connection();
    const Window owner = XGetSelectionOwner(display, x_.GetAtom("_XSETTINGS_S0"));
    if (owner == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string published;
    // The length is in 32-bit units, so up to 4 MiB are read.
    if (XGetWindowProperty(display, owner, x_.GetAtom("_XSETTINGS_SETTINGS"), 0, 1L << 20, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data) {
        published.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return published;
}

} // namespace xdriver
