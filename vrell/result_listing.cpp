// The manual network of a skipped construction, the listing of links and the refusal that names
// the links without direction (result_listing.h).
#include "vrell/result_listing.h"

namespace vrell {

// Only the upper triangle (a < b) of rst is written: 1 when ce(a, b) is nonzero, else 2 when ce(b,
// a) is; a pair with neither keeps its old rst value, e.g. ce(0, 2) = 0 and ce(2, 0) = 5 give
// rst(0, 2) = 2.
void TakeCauseEffectPairs(const vb::Array<vb::Integer>& ce, vb::Array<vb::Integer>& rst, int n) {
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            if (ce(a, b) != 0)
                rst(a, b) = 1;
            else if (ce(b, a) != 0)
                rst(a, b) = 2;
        }
}

std::string ListLinks(const vb::Array<vb::Integer>& rst, const vb::Array<std::string>& names, int n) {
    std::string text;
    int count = 0;
    for (int a = 0; a + 1 < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            const vb::Integer code = rst(a, b);
            if (code <= 0) continue;
            // Codes 1 to 3 give their own arrows, and any other positive code shows as " <> ".
            const char* link = code == 1 ? " -> " : code == 2 ? " <- " : code == 3 ? " -- " : " <> ";
            text += names(a) + link + names(b) + "   ";
            // Four links per line: the count restarts after each fourth link and a line break is
            // added.
            if (++count == 4) {
                count = 0;
                text += "\r\n";
            }
        }
    return text;
}

std::string UnorientedLinksMessage(const vb::Array<vb::Integer>& rst, const vb::Array<std::string>& names, int n) {
    constexpr int kNamed = 10;
    std::string named;
    int count = 0;
    for (int a = 0; a + 1 < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            if (rst(a, b) != 3) continue;
            // Every code-3 pair is counted, but only the first ten are named, e.g. 13 pairs name
            // ten and end with "and 3 more."
            if (++count <= kNamed) named += "\n" + names(a) + " -- " + names(b);
        }
    // The empty string is what cmdexport_Click takes as leave to export.
    if (count == 0) return {};
    std::string text = std::to_string(count) +
                       " edges have not been oriented, please use 'BN editor' to orient them first.\n" + named;
    if (count > kNamed) text += "\nand " + std::to_string(count - kNamed) + " more.";
    return text;
}

}  // namespace vrell
