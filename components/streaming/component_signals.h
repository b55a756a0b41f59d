// Signal connections of components: a toolkit signal connected to a method of a component,
// through the guarded trampoline, and held by the component so that it is cut when the component
// is destroyed.
#pragma once

#include "components/core/guarded_call.h"

#include <glib-object.h>

#include <type_traits>

namespace components {

namespace component_signal_detail {

using guarded_detail::NoFallback;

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

// The component a method of which handles a signal.
template <auto Method> using SignalTarget = typename SignalMethod<decltype(Method)>::TargetType;

} // namespace component_signal_detail

// Connects `signal` of `instance` to Method of `target`, a component, which holds the connection
// and cuts it when it is destroyed (TComponent::HoldConnection). For signals with a result,
// Fallback is the value returned when the method fails.
template <auto Method, auto Fallback = guarded_detail::NoFallback{}>
gulong ConnectSignal(gpointer instance, const char* signal,
                     component_signal_detail::SignalTarget<Method>* target,
                     GConnectFlags flags = GConnectFlags(0))
{
    using Traits = component_signal_detail::SignalMethod<decltype(Method)>;
    const gulong handler = g_signal_connect_data(
        instance, signal, G_CALLBACK((&Traits::template Trampoline<Method, Fallback>)), target,
        nullptr, flags);
    target->HoldConnection(instance, handler);
    return handler;
}

} // namespace components
