// Event types: what a form's handler methods receive.
#pragma once

#include "components/core/object.h"
#include "components/core/set.h"

#include <cstdint>
#include <functional>

using TWord = std::uint16_t;

// Modifiers held when a key event arrives. Lock keys and mouse buttons never enter the set.
enum TShiftStateElement
{
    ssShift,
    ssAlt,
    ssCtrl,
    ssMeta
};
using TShiftState = TSet<TShiftStateElement>;

// Virtual key codes of the keys the program looks at.
constexpr TWord VK_CONTROL = 17;
constexpr TWord VK_ESCAPE = 27;

using TNotifyEvent = std::function<void(TObject* sender)>;
// The handler consumes the key by setting it to 0.
using TKeyEvent = std::function<void(TObject* sender, TWord& key, TShiftState shift)>;
