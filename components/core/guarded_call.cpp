/*
 * Keeps the one process-wide failure sink and passes caught failures to it.
 */
#include "components/core/guarded_call.h"

#include "components/core/diagnostic_log.h"

#include <utility>

namespace components {

namespace {

TCallbackFailureSink& Sink()
{
    // Made on first use, so it can be set even during static initialisation.
    static TCallbackFailureSink sink;
    return sink;
}

} // namespace

void SetCallbackFailureSink(TCallbackFailureSink sink)
{
    Sink() = std::move(sink);
}

void ReportCallbackFailure(std::exception_ptr failure) noexcept
{
    // Calling an empty std::function would throw, which in a noexcept function terminates.
    if (!Sink()) {
        DiagnosticLine("A failure arrived with no application to report it");
        EndProcessNow(0);
    }
    Sink()(std::move(failure));
}

} // namespace components
