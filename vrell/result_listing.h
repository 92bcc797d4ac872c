// What the construction run makes of its result without any widget: the manual network of a
// skipped construction, the text that lists the links and the export's refusal that names them.
#pragma once

#include <string>

#include "platform/vb/array.h"
#include "platform/vb/types.h"

namespace vrell {

// The skipped construction: every cause-and-effect pair of `ce` (engine order, 0..n-1) becomes a
// link of `rst` in its cell (a, b), a < b: code 1 when the cause comes first, code 2 when the
// effect comes first (the pair then stands in ce's other half, and would otherwise be lost).
void TakeCauseEffectPairs(const vb::Array<vb::Integer>& ce, vb::Array<vb::Integer>& rst, int n);

// The links of `rst` over the fields `names` (0..n-1): "A -> B", "A <- B", "A -- B" or "A <> B"
// by code, each followed by three blanks, a CR LF after every fourth link.
std::string ListLinks(const vb::Array<vb::Integer>& rst, const vb::Array<std::string>& names, int n);

// What refuses an export while links of `rst` have no direction (code 3), or "" when every link
// has one: their count, then the first ten of them ("A -- B") a line each and how many more, so
// that they can be found among the boxes of a large network. Lines end in "\n".
std::string UnorientedLinksMessage(const vb::Array<vb::Integer>& rst, const vb::Array<std::string>& names, int n);

}  // namespace vrell
