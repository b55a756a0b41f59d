// A desktop settings manager on the test display, as desktop sessions run one: it hands every
// toolkit client the desktop's theme, fonts, resolution and cursor theme (XSETTINGS), when the
// client starts and whenever they change.
#pragma once

#include "files.h"
#include "process.h"
#include "x_session.h"

#include <memory>
#include <string>

namespace xdriver {

class SettingsManager
{
public:
    // Starts the manager (xsettingsd) with the settings given in its format, one "Name value" a
    // line (`Xft/DPI 98304`, `Net/ThemeName "Clearlooks"`), and returns once it publishes them.
    SettingsManager(XSession& x, const std::string& settings);
    // Ends the manager; its clients keep the settings they have.
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // Hands the clients other settings; returns once the manager publishes them.
    void Change(const std::string& settings);

private:
    // The settings as published on the screen (_XSETTINGS_SETTINGS of the selection's owner);
    // empty while no manager owns the selection.
    std::string Published();

    XSession& x_;
    TempDir directory_;
    std::unique_ptr<Process> manager_;
};

} // namespace xdriver
