// The word loops of the path walks in plain x86-64 code against the same loops in popcount and
// AVX2 instructions, on random rows of every width around the loops' steps of 1, 4 and 8 words:
// the same bit counts and the same next level from either kind of breadth step.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/skeleton.h"

namespace {

struct Level {
    size_t count = 0;
    std::vector<uint64_t> outward, inward;
    bool operator==(const Level&) const = default;
};

// One breadth step over `fields` rows of `words` words, with the frontier and the open set
// drawn at the given densities (bits in 64), and the words [lo, hi) of both.
Level Step(const std::vector<uint64_t>& rows, size_t words, const std::vector<uint64_t>& frontier,
           const std::vector<uint64_t>& open, size_t lo, size_t hi) {
    Level l;
    l.count = core::CountBits(rows.data(), rows.size());
    l.outward.assign(words, ~uint64_t(0));
    core::GrowOutward(rows.data(), words, core::RowSet{frontier.data(), lo, hi}, open.data(), lo, hi,
                      l.outward.data());
    l.inward.assign(words, ~uint64_t(0));
    core::GrowInward(rows.data(), words, core::RowSet{open.data(), lo, hi}, core::RowSet{frontier.data(), lo, hi},
                     l.inward.data());
    return l;
}

TEST(BitCount, ThePlainWordLoopsGiveWhatTheWideOnesGive) {
    if (!core::UseWideBitKernels(true)) GTEST_SKIP() << "the machine has no popcount and AVX2 kernels";
    std::mt19937_64 rng(5);
    auto bits = [&](int density) {  // each bit set with probability density / 64
        uint64_t w = 0;
        for (int b = 0; b < 64; ++b)
            if (int(rng() % 64) < density) w |= uint64_t(1) << b;
        return w;
    };
    for (size_t words : {1, 3, 4, 5, 8, 9, 12, 13, 16, 17, 31}) {
        const size_t fields = words * 64;
        for (int density : {1, 8, 40}) {
            std::vector<uint64_t> rows(fields * words), frontier(words, 0), open(words, 0);
            for (uint64_t& w : rows) w = bits(density);
            for (size_t w = 0; w < words; ++w) {
                frontier[w] = bits(4);
                open[w] = bits(48);
            }
            // The whole range and one that leaves words out at both ends.
            for (const auto& [lo, hi] : {std::pair<size_t, size_t>{0, words}, {words / 3, words - words / 4}}) {
                core::UseWideBitKernels(true);
                const Level wide = Step(rows, words, frontier, open, lo, hi);
                core::UseWideBitKernels(false);
                const Level plain = Step(rows, words, frontier, open, lo, hi);
                core::UseWideBitKernels(true);
                const std::string what = std::to_string(words) + " words, density " + std::to_string(density) +
                                         ", words " + std::to_string(lo) + " to " + std::to_string(hi);
                EXPECT_GT(wide.count, 0u) << what;
                EXPECT_TRUE(wide == plain) << what;
            }
        }
    }
}

}  // namespace
