// Arc geometry between node boxes and the choice of the shaft a click selects. Pure functions
// of the box corners and the click position; the canvas model keeps the results in its line sets.
#include "wizard_common/model/arc_geometry.h"

#include <algorithm>
#include <cmath>

namespace wizard {

namespace {

constexpr float kHalfWidth = kNodeWidth / 2;    // 606
constexpr float kHalfHeight = kNodeHeight / 2;  // 126
// The runtime's rounded right angle: a vertical shaft is drawn at +-1.57, not at pi / 2.
constexpr float kVertical = 1.57f;
constexpr double kWingAngle = 0.314;  // about 18 degrees either side of the shaft
constexpr double kWingLength = 100;
// A click selects a shaft less than this far from it.
constexpr float kHitBand = 100;
// Distances closer than this (a fifteenth of a pixel) are the same distance.
constexpr float kTie = 1;

// Both angles are the double result of Atn rounded to Single, so a slope equal to the box
// diagonal gives exactly BoxAngle and the strict test below sends it to the top/bottom branch.
float SlopeAngle(double dy, double dx) { return float(std::atan(dy / dx)); }

// The ends of the shaft where it leaves the boxes through the edges that cross axis u (the
// sides for u = x, the top and bottom for u = y): on those edges along u, and off the box centre
// along the other axis v by the slope times half the box's extent along u.
void CutAtBorders(double du, double dv, int32_t uA, int32_t uB, int32_t vA, int32_t vB,
                  int32_t uSize, int32_t vSize, float& u1, float& u2, float& v1, float& v2) {
    if (du >= 0) {
        u1 = float(uA);
        u2 = float(uB) + uSize;
    } else {
        u1 = float(uA) + uSize;
        u2 = float(uB);
    }
    const float e = float(std::fabs(dv * uSize / du / 2));
    v1 = float(vA) + vSize / 2;
    v2 = float(vB) + vSize / 2;
    if (dv >= 0) {
        v1 -= e;
        v2 += e;
    } else {
        v1 += e;
        v2 -= e;
    }
}

}  // namespace

float BoxAngle() { return SlopeAngle(kNodeHeight, kNodeWidth); }

ArcShape ArcBetween(int32_t leftA, int32_t topA, int32_t leftB, int32_t topB) {
    ArcShape r;
    const double dx = double(leftA) - leftB;
    const double dy = double(topA) - topB;
    if (dx == 0 && dy == 0) {
        // Coincident boxes (both dropped at the same corner): the segment between the centres
        // has no length, so it stays a point at the centre and the head has no direction.
        const float cx = leftA + kHalfWidth, cy = topA + kHalfHeight;
        r.shaft = {cx, cy, cx, cy};
        r.tri1 = r.tri2 = r.tri3 = r.shaft;
        r.theta = -kVertical;
        r.headDrawable = false;
        return r;
    }
    float theta;
    if (dx != 0) theta = SlopeAngle(dy, dx);
    else theta = dy >= 0 ? -kVertical : kVertical;
    r.theta = theta;

    float x1, y1, x2, y2;
    if (std::fabs(theta) < BoxAngle()) {
        // Through the sides: the vertical offset at the border follows the slope.
        CutAtBorders(dx, dy, leftA, leftB, topA, topB, kNodeWidth, kNodeHeight, x1, x2, y1, y2);
    } else {
        // Through the top and bottom edges; dy is not 0 here, or the slope would be flat.
        CutAtBorders(dy, dx, topA, topB, leftA, leftB, kNodeHeight, kNodeWidth, y1, y2, x1, x2);
    }
    r.shaft = {x1, y1, x2, y2};

    // The wings lie back toward A: along +theta when A is to the right of B, else along -theta.
    const double sigma = dx > 0 ? 1 : -1;
    const float w1x = float(x2 + sigma * kWingLength * std::cos(theta - kWingAngle));
    const float w1y = float(y2 + sigma * kWingLength * std::sin(theta - kWingAngle));
    const float w2x = float(x2 + sigma * kWingLength * std::cos(theta + kWingAngle));
    const float w2y = float(y2 + sigma * kWingLength * std::sin(theta + kWingAngle));
    r.tri1 = {w1x, w1y, w2x, w2y};
    r.tri2 = {w1x, w1y, x2, y2};
    r.tri3 = {w2x, w2y, x2, y2};
    return r;
}

float ShaftDistance(const Segment& s, float cx, float cy) {
    const double dx = double(s.x2) - s.x1, dy = double(s.y2) - s.y1;
    const double length2 = dx * dx + dy * dy;
    // The foot of the perpendicular, held to the segment: beyond an end the end is nearest.
    double t = length2 > 0 ? ((cx - double(s.x1)) * dx + (cy - double(s.y1)) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return float(std::hypot(cx - (s.x1 + t * dx), cy - (s.y1 + t * dy)));
}

int PickShaft(const std::vector<const Segment*>& shafts, float cx, float cy) {
    int best = -1;
    float bestDistance = 0, bestLength = 0;
    for (size_t i = 0; i < shafts.size(); ++i) {
        const Segment* s = shafts[i];
        if (!s) continue;
        const float d = ShaftDistance(*s, cx, cy);
        if (d >= kHitBand) continue;
        const float length = float(std::hypot(double(s->x2) - s->x1, double(s->y2) - s->y1));
        // Shafts on one line differ in their distances by rounding only: those are ties.
        const bool nearer = best < 0 || d < bestDistance - kTie;
        const bool asNear = best >= 0 && std::fabs(d - bestDistance) <= kTie;
        if (nearer || (asNear && length < bestLength)) {
            best = int(i);
            bestDistance = d;
            bestLength = length;
        }
    }
    return best;
}

}  // namespace wizard
