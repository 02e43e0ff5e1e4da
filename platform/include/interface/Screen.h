// BScreen: the screen that windows are shown on (there is one).
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

struct screen_id {
    int32 id;
};

constexpr screen_id B_MAIN_SCREEN_ID = { 0 };

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    explicit BScreen(BWindow* window);

    // B_OK while a display is reachable.
    status_t InitCheck() const;
    bool IsValid() const { return InitCheck() == B_OK; }
    // (0, 0, width - 1, height - 1) in pixels; an invalid rectangle when no
    // display is reachable.
    BRect Frame() const;
    color_space ColorSpace() const { return B_RGB32; }
    rgb_color DesktopColor() const;
};
