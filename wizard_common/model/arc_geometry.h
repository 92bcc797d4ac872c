// Geometry of the network drawing: where the shaft and the head of an arc between two node
// boxes lie, and which shaft a click falls on. Everything is in twips of the canvas; the angles
// are single precision, because the choice between the side and the top/bottom branch is
// decided on those rounded values.
#pragma once

#include <cstdint>
#include <vector>

namespace wizard {

// The drawing is in twips; a view shows 15 of them to a pixel (96 dots an inch).
constexpr int32_t kTwipsPerPixel = 15;

// A node box: 1212 x 252 twips, its corner on whole twips.
constexpr int32_t kNodeWidth = 1212;
constexpr int32_t kNodeHeight = 252;

struct Segment {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The four lines of one arc: the shaft from the border of the start box to the border of the end
// box, and the open head at the end (tri1 joins the two wings, tri2 and tri3 join a wing to the
// tip). headDrawable is false when the two boxes share their corner: the shaft then has no length
// and no direction, so its head must stay hidden whatever the arc's direction is.
struct ArcShape {
    Segment shaft;
    Segment tri1, tri2, tri3;
    float theta = 0;
    bool headDrawable = true;
};

// The angle of a node box's diagonal, Atn(252 / 1212) in single precision (about 0.205 rad).
float BoxAngle();

// The arc from the box with corner (leftA, topA) to the box with corner (leftB, topB), its head
// at B. The shaft is the segment between the two box centres cut at each box's border: through
// the sides when the slope is strictly flatter than the box diagonal, else through the top and
// bottom edges (so the exact diagonal goes through the top and bottom).
ArcShape ArcBetween(int32_t leftA, int32_t topA, int32_t leftB, int32_t topB);

// The distance from (cx, cy) to the shaft as drawn: to its nearest point, an end included.
float ShaftDistance(const Segment& shaft, float cx, float cy);

// The shaft a click at (cx, cy) selects: of the shafts less than 100 twips from it, the nearest;
// where two lie as near (a short link drawn over a longer one that passes under the same boxes),
// the shorter, and between shafts of one length the first. `shafts` holds null for a hidden shaft. Returns the
// index into `shafts`, or -1 when the click hits none.
int PickShaft(const std::vector<const Segment*>& shafts, float cx, float cy);

}  // namespace wizard
