// Keys as the form's handlers see them: virtual key codes, the set of held modifiers, and the
// key-down event that carries both.
#pragma once

#include "components/core/object.h"
#include "components/core/set.h"

#include <cstdint>
#include <functional>

namespace components {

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

// Virtual key codes: the letters and digits are their upper-case characters.
constexpr TWord VK_BACK = 8;
constexpr TWord VK_TAB = 9;
constexpr TWord VK_RETURN = 13;
constexpr TWord VK_SHIFT = 16;
constexpr TWord VK_CONTROL = 17;
constexpr TWord VK_MENU = 18; // Alt
constexpr TWord VK_PAUSE = 19;
constexpr TWord VK_CAPITAL = 20; // Caps Lock
constexpr TWord VK_ESCAPE = 27;
constexpr TWord VK_SPACE = 32;
constexpr TWord VK_PRIOR = 33; // Page Up
constexpr TWord VK_NEXT = 34;  // Page Down
constexpr TWord VK_END = 35;
constexpr TWord VK_HOME = 36;
constexpr TWord VK_LEFT = 37;
constexpr TWord VK_UP = 38;
constexpr TWord VK_RIGHT = 39;
constexpr TWord VK_DOWN = 40;
constexpr TWord VK_INSERT = 45;
constexpr TWord VK_DELETE = 46;
constexpr TWord VK_LWIN = 91;
constexpr TWord VK_RWIN = 92;
constexpr TWord VK_APPS = 93; // the Menu key
constexpr TWord VK_NUMPAD0 = 96;
constexpr TWord VK_F1 = 112;
constexpr TWord VK_NUMLOCK = 144;
constexpr TWord VK_SCROLL = 145;

// The handler consumes the key by setting it to 0.
using TKeyEvent = std::function<void(TObject* sender, TWord& key, TShiftState shift)>;

} // namespace components
