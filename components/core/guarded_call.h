// The one way from the toolkit's C code into ours. A C++ exception must never unwind through
// the toolkit's C frames, so every callback runs its body inside GuardedCall: a failure is
// caught at the boundary, handed to the application's failure report, and the callback returns
// the fallback value its signal needs (for example TRUE from delete-event, so that the toolkit
// does not destroy the window on its own).
#pragma once

#include <glib-object.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>

namespace components {

// Marks the frame of a catch that takes every failure raised below it, before the failure could
// reach a frame of C code. A processor fault becomes a failure only under such a frame, and only
// when no foreign frame lies between the two (see runtime/processor_faults.cpp).
class TFailureBoundary
{
public:
    // The frame's address on the machine stack, not this object's: a sanitizer may keep locals
    // apart from it.
    TFailureBoundary() noexcept : enclosing_(innermost_.load(std::memory_order_relaxed))
    {
        innermost_.store(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)),
                         std::memory_order_relaxed);
    }
    ~TFailureBoundary() { innermost_.store(enclosing_, std::memory_order_relaxed); }
    TFailureBoundary(const TFailureBoundary&) = delete;
    TFailureBoundary& operator=(const TFailureBoundary&) = delete;

    // Where the calling thread's innermost boundary lies on its stack (the frames called under it
    // lie below it); 0 when there is none. Read by the fault handler.
    static std::uintptr_t Innermost() noexcept
    {
        return innermost_.load(std::memory_order_relaxed);
    }

private:
    std::uintptr_t enclosing_;
    // One per thread: a fault on a thread of the toolkit's own (the font configuration's) while
    // this one is inside a boundary keeps its default action. Local-exec, since the layer is only
    // ever linked into executables: the fault handler reads it at a fixed offset from the thread
    // pointer, without a call that could allocate. (Initial-exec code, once the linker rewrites
    // its add into a lea, leaves the undefined-behaviour sanitizer's null check reading stale
    // flags.)
    static constinit inline thread_local std::atomic<std::uintptr_t> innermost_
        [[gnu::tls_model("local-exec")]]{0};
};

// Hands a failure caught at the toolkit boundary to the failure sink. With no sink installed the
// failure cannot be reported: a diagnostic line says so and the process ends with status 0.
void ReportCallbackFailure(std::exception_ptr failure) noexcept;

// Where failures caught at the boundary go: the application object installs itself while it
// exists (see TApplication), so that this layer needs nothing above it.
using TCallbackFailureSink = std::function<void(std::exception_ptr failure)>;
void SetCallbackFailureSink(TCallbackFailureSink sink);

template <typename Result, typename Body> Result GuardedCall(Result fallback, Body&& body) noexcept
{
    try {
        const TFailureBoundary boundary;
        return body();
    } catch (...) {
        ReportCallbackFailure(std::current_exception());
        return fallback;
    }
}

template <typename Body> void GuardedCall(Body&& body) noexcept
{
    try {
        const TFailureBoundary boundary;
        body();
    } catch (...) {
        ReportCallbackFailure(std::current_exception());
    }
}

namespace guarded_detail {

// Stands for "no fallback given"; only signals without a result may leave it out.
struct NoFallback
{
};

template <auto Function, auto Fallback, typename Signature = decltype(Function)>
struct ClassFunction;

template <auto Function, auto Fallback, typename Result, typename... Args>
struct ClassFunction<Function, Fallback, Result (*)(Args...)>
{
    static Result Call(Args... args) noexcept
    {
        constexpr bool noFallback =
            std::is_same_v<std::remove_cvref_t<decltype(Fallback)>, NoFallback>;
        if constexpr (std::is_void_v<Result>) {
            static_assert(noFallback, "a function without a result has no fallback value");
            GuardedCall([&] { Function(args...); });
        } else {
            static_assert(!noFallback, "name the value returned when the function fails");
            return GuardedCall(static_cast<Result>(Fallback), [&] { return Function(args...); });
        }
    }
};

} // namespace guarded_detail

// Function, guarded, as a class function or interface function of a toolkit type (a virtual
// function the toolkit calls through a pointer). Fallback is the value returned when it fails.
template <auto Function, auto Fallback = guarded_detail::NoFallback{}>
constexpr auto GuardedClassFunction = &guarded_detail::ClassFunction<Function, Fallback>::Call;

} // namespace components
