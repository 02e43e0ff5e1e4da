// Measures shared by menus, menu bars, menu items and menu fields.
#pragma once

namespace platform::menu {

// A column: tick room at the left, label, gap, shortcut, margin.
constexpr float kColumnLeft = 20;
constexpr float kColumnRight = 10;
constexpr float kShortcutGap = 24;
constexpr float kColumnItemExtra = 4; // added to the font's height
constexpr float kSeparatorHeight = 8;
constexpr float kBorder = 2; // the frame around a column
// A row: padding either side of a label.
constexpr float kRowItemPadding = 8;
constexpr float kRowMargin = 2;

} // namespace platform::menu
