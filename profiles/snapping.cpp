#include "profiles/snapping.h"

#include <cstdlib>
#include <initializer_list>

namespace hb::profiles {
namespace {

bool overlaps(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Moves v onto the nearest target within distance, if any.
int snapAxis(int v, int size, const int (&targets)[4], int distance) {
    int best = v, bestGap = distance + 1;
    for (int t : targets) {
        for (int candidate : {t, t - size}) {  // our near edge or our far edge onto t
            const int gap = std::abs(v - candidate);
            if (gap <= distance && gap < bestGap) best = candidate, bestGap = gap;
        }
    }
    return best;
}

}  // namespace

Point snapPosition(const Rect& m, const Rect& a, const Rect& s, int distance) {
    // Anchor edges count only where the windows face each other.
    const bool sideBySide = overlaps(m.y - distance, m.bottom() + distance, a.y, a.bottom());
    const bool stacked = overlaps(m.x - distance, m.right() + distance, a.x, a.right());
    const int xs[4] = {s.x, s.right(), sideBySide ? a.right() : s.x, sideBySide ? a.x : s.right()};
    const int ys[4] = {s.y, s.bottom(), stacked ? a.bottom() : s.y, stacked ? a.y : s.bottom()};
    return {snapAxis(m.x, m.w, xs, distance), snapAxis(m.y, m.h, ys, distance)};
}

bool dockedTo(const Rect& w, const Rect& a) {
    const bool vertical = overlaps(w.y, w.bottom(), a.y, a.bottom());
    const bool horizontal = overlaps(w.x, w.right(), a.x, a.right());
    return (vertical && (w.x == a.right() || w.right() == a.x)) ||
           (horizontal && (w.y == a.bottom() || w.bottom() == a.y));
}

}  // namespace hb::profiles
