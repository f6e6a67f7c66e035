/*
 * Snaps a semitone value to the nearest degree of one of four fixed scale tables by trying every
 * degree in the value's own octave and in the octave on each side. Index 0 and any index outside 1
 * to 4 leave the value unchanged.
 */
#include "ScaleQuantiser.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
struct ScaleDegrees
{
    int count;
    int degrees[7];
};

// Semitones above the octave's root, ascending: the search order decides ties.
constexpr ScaleDegrees scaleTables[] = {
    {0, {}}, {7, {0, 2, 4, 5, 7, 9, 11}}, {7, {0, 2, 3, 5, 7, 8, 10}}, {5, {0, 2, 4, 7, 9}}, {2, {0, 7}},
};
} // namespace

float quantiseToScale (float value, int scaleIndex)
{
    if (scaleIndex < 1 || scaleIndex > 4)
        return value;

    const auto octaveFloat = std::floor (value / 12.0f);
    // Written as a negated range test so that a not-a-number octave fails it too, since every
    // comparison with it is false.
    if (!(octaveFloat >= (float) std::numeric_limits<int>::min() &&
          octaveFloat < (float) std::numeric_limits<int>::max()))
        return 0.0f;

    // 64-bit so the neighbouring octaves of an extreme value cannot overflow.
    const auto octave = (int64_t) (int) octaveFloat;
    const auto& scale = scaleTables[scaleIndex];
    auto bestDistance = 1.0e9f;
    auto result = 0.0f;

    // The nearest note can sit in a neighbouring octave: with Oct+5th, 11.8 lies in octave 0
    // (candidates 0 and 7), but octave 1 offers 12 at distance 0.2.
    for (auto o = octave - 1; o <= octave + 1; ++o)
    {
        for (int d = 0; d < scale.count; ++d)
        {
            const auto candidate = (float) (o * 12 + scale.degrees[d]);
            const auto distance = std::abs (value - candidate);
            // Strict less-than keeps the first candidate on a tie, and the search runs upward, so
            // with Major a value of 1.0 (0 and 2 both 1 away) gives 0.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                result = candidate;
            }
        }
    }

    return result;
}
