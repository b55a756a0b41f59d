// The one way from the toolkit's C code into ours. A C++ exception must never unwind through
// the toolkit's C frames, so every callback runs its body inside GuardedCall: a failure is
// caught at the boundary, handed to the application's failure report, and the callback returns
// the fallback value its signal needs (for example TRUE from delete-event, so that the toolkit
// does not destroy the window on its own).
#pragma once

#include <glib-object.h>

#include <exception>
#include <functional>
#include <type_traits>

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
        return body();
    } catch (...) {
        ReportCallbackFailure(std::current_exception());
        return fallback;
    }
}

template <typename Body> void GuardedCall(Body&& body) noexcept
{
    try {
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

template <typename Method> struct SignalMethod;

// A member function Target::Method(Args...) handles a signal whose handler receives the emitting
// instance, then Args..., then the user data (the target). The target is never called once its
// destruction has begun.
template <typename Target, typename Result, typename... Args>
struct SignalMethod<Result (Target::*)(Args...)>
{
    using TargetType = Target;

    template <auto Method, auto Fallback>
    static Result Trampoline(gpointer /*instance*/, Args... args, gpointer data) noexcept
    {
        auto* target = static_cast<Target*>(data);
        constexpr bool noFallback =
            std::is_same_v<std::remove_cvref_t<decltype(Fallback)>, NoFallback>;
        if constexpr (std::is_void_v<Result>) {
            static_assert(noFallback, "a signal without a result has no fallback value");
            if (!target->Destroying())
                GuardedCall([&] { (target->*Method)(args...); });
        } else {
            static_assert(!noFallback, "name the value the signal returns when its handler fails");
            if (target->Destroying())
                return static_cast<Result>(Fallback);
            return GuardedCall(static_cast<Result>(Fallback),
                               [&] { return (target->*Method)(args...); });
        }
    }
};

} // namespace guarded_detail

// Connects `signal` of `instance` to Method of `target`, a component, which holds the connection
// and cuts it when it is destroyed (TComponent::HoldConnection). For signals with a result,
// Fallback is the value returned when the method fails.
template <auto Method, auto Fallback = guarded_detail::NoFallback{}>
gulong ConnectSignal(gpointer instance, const char* signal,
                     typename guarded_detail::SignalMethod<decltype(Method)>::TargetType* target,
                     GConnectFlags flags = GConnectFlags(0))
{
    using Traits = guarded_detail::SignalMethod<decltype(Method)>;
    const gulong handler = g_signal_connect_data(
        instance, signal, G_CALLBACK((&Traits::template Trampoline<Method, Fallback>)), target,
        nullptr, flags);
    target->HoldConnection(instance, handler);
    return handler;
}
