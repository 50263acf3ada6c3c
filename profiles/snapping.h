// Snapping of the profile editor window to the main window and the screen border.
#pragma once

namespace hb::profiles {

struct Rect {
    int x, y, w, h;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

inline constexpr int kSnapDistance = 30;

// Where a window moved to `moving` comes to rest: an edge within `distance` of one
// of the anchor's outer edges or of the screen border jumps onto it.
Point snapPosition(const Rect& moving, const Rect& anchor, const Rect& screen, int distance = kSnapDistance);

// True when the window sits against one of the anchor's edges (it then moves along).
bool dockedTo(const Rect& window, const Rect& anchor);

}  // namespace hb::profiles
