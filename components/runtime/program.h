// The life of the process around the program's own steps.
#pragma once

#include <functional>

namespace components {

// Start-up in order: the run-time (processor faults become failures, the diagnostic log is
// chosen), the locale from the environment, the application object, the toolkit with the
// command line and the resource file beside the executable. Then `steps` run; a failure that
// escapes them gets the last-chance report and the status 217. Last the exit path: the
// application destroys what it owns, the controls give back what they keep for the process,
// drawing resources still held are listed, the streams are flushed. Returns the exit status.
int RunProgram(int argc, char** argv, const std::function<void()>& steps);

} // namespace components
