// Where the main window's list and command buttons sit at a client size: the one table of cases
// that the anchoring rule's unit test, the real form's in-process test and the end-to-end tests of
// the screen all check.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace main_window_layout {

// A rectangle in client coordinates.
struct Place
{
    int x;
    int y;
    int width;
    int height;
};

inline constexpr int kButtonCount = 6;
// Top to bottom.
inline constexpr std::array<const char*, kButtonCount> kButtonNames = {"Start",  "Add",     "Edit",
                                                                       "Delete", "Options", "Exit"};

// The buttons' tops at a client height. Start keeps its distance to the top and Exit its distance
// to the bottom; the four between keep their centre's share of the designed height (185), rounded
// half away from zero.
struct ButtonTops
{
    int height;
    std::array<int, kButtonCount> tops;
};

inline constexpr ButtonTops kButtonTops[] = {
    {160, {8, 30, 54, 82, 109, 132}}, // the minimum height
    {170, {8, 32, 58, 87, 117, 142}},    {185, {8, 36, 64, 96, 128, 157}},
    {245, {8, 51, 88, 131, 173, 217}},   {300, {8, 65, 111, 163, 214, 272}},
    {600, {8, 141, 232, 336, 440, 572}}, {900, {8, 218, 354, 510, 665, 872}},
};

// Client widths the table is checked at: the list's width and the buttons' left follow the right
// edge, whatever the height.
inline constexpr int kWidths[] = {400, 450, 699, 900, 1000, 1200};

// The list, its frame included: anchored on all four sides.
constexpr Place ListPlace(int width, int height)
{
    return {8, 8, width - 104, height - 14};
}

// A button at a client size whose height the table has; any other height is a test's mistake.
inline Place ButtonPlace(int button, int width, int height)
{
    for (const ButtonTops& row : kButtonTops)
        if (row.height == height)
            return {width - 96, row.tops.at(static_cast<std::size_t>(button)), 92, 22};
    throw std::invalid_argument("no layout case for the client height " + std::to_string(height));
}

} // namespace main_window_layout
