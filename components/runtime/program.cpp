#include "components/runtime/program.h"

#include "components/controls/controls_state.h"
#include "components/core/diagnostic_log.h"
#include "components/core/drawing_resources.h"
#include "components/core/executable_files.h"
#include "components/core/guarded_call.h"
#include "components/runtime/application.h"
#include "components/runtime/processor_faults.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>

namespace components {

namespace {

constexpr int kStatusUncaughtFailure = 217;

// A standard stream that the starter left closed would otherwise be taken by the next file opened
// (the X connection, say), and what is written to the stream would go there.
void OpenClosedStandardStreams()
{
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) >= 0)
            continue;
        const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != stream) {
            dup2(opened, stream);
            close(opened);
        }
    }
}

void StartToolkit(int& argc, char**& argv)
{
    // Without a display the toolkit reports it and ends the process itself.
    gtk_init(&argc, &argv);
    // Nothing in the program's windows has a tooltip. Left on, the toolkit makes its tooltip
    // window at the first pointer event over any of them, whenever that comes: during start-up
    // in some runs, at the first touch of the pointer in others.
    g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", FALSE, nullptr);
    // A resource file can load code: without the executable's path there is none to read.
    const std::string resourceFile = ResourceFileBeside(ExecutablePath());
    if (!resourceFile.empty() && g_file_test(resourceFile.c_str(), G_FILE_TEST_IS_REGULAR))
        gtk_rc_parse(resourceFile.c_str());
}

int ExitPath(int status)
{
    delete Application;
    Application = nullptr;
    // Once the forms are gone, before the listing that should then name nothing of the controls.
    FreeControlsState();
    ReportDrawingResourcesStillHeld();
    FlushDiagnosticLog();
    return status;
}

} // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& steps)
{
    OpenClosedStandardStreams();
    // Taken now, while the path still names this program (an upgrade may replace the file).
    ExecutablePath();
    InstallProcessorFaultHandlers();
    ConfigureDiagnosticLog(argc, argv);
    std::setlocale(LC_ALL, "");
    Application = new TApplication(nullptr);
    int status = 0;
    try {
        const TFailureBoundary boundary;
        StartToolkit(argc, argv);
        steps();
    } catch (...) {
        Application->ReportUncaughtFailure(std::current_exception());
        status = kStatusUncaughtFailure;
    }
    return ExitPath(status);
}

} // namespace components
