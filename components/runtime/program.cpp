#include "components/runtime/program.h"

#include "components/controls/cursors.h"
#include "components/controls/theme_widgets.h"
#include "components/core/diagnostic_log.h"
#include "components/core/drawing_resources.h"
#include "components/core/executable_files.h"
#include "components/runtime/application.h"
#include "components/runtime/processor_faults.h"

#include <gtk/gtk.h>

#include <clocale>

namespace {

constexpr int kStatusUncaughtFailure = 217;

void StartToolkit(int& argc, char**& argv)
{
    // Without a display the toolkit reports it and ends the process itself.
    gtk_init(&argc, &argv);
    const std::string resourceFile = ResourceFileBeside(ExecutablePath());
    if (g_file_test(resourceFile.c_str(), G_FILE_TEST_IS_REGULAR))
        gtk_rc_parse(resourceFile.c_str());
}

int ExitPath(int status)
{
    delete Application;
    Application = nullptr;
    FreeThemeWidgets();
    FreeCursors();
    ReportDrawingResourcesStillHeld();
    FlushDiagnosticLog();
    return status;
}

} // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& steps)
{
    InstallProcessorFaultHandlers();
    ConfigureDiagnosticLog(argc, argv);
    std::setlocale(LC_ALL, "");
    Application = new TApplication(nullptr);
    int status = 0;
    try {
        StartToolkit(argc, argv);
        steps();
    } catch (...) {
        Application->ReportUncaughtFailure(std::current_exception());
        status = kStatusUncaughtFailure;
    }
    return ExitPath(status);
}
