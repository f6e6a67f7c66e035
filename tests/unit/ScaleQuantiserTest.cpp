/*
 * Tests quantiseToScale, which snaps a semitone value to the nearest degree of scale 1 to 4 in any
 * octave and sends ties to the lower note. Scale 0 and indexes outside 1–4 return the value
 * unchanged. The degree table in NoDegreeIsNearerThanTheResult is the test's own statement of each
 * scale. Values whose octave does not fit an int come back as 0, while large values that do fit
 * still snap normally.
 */
#include "engine/ScaleQuantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST (ScaleQuantiser, SnapsToTheNearestDegreeAndTiesGoDown)
{
    struct Case
    {
        float value;
        int scale;
        float expected;
    };

    // 1.4 is 0.6 from 2 and 1.4 from 0, so it goes to 2. For −12.5 in major, −13 (pitch class 11)
    // and −12 are both 0.5 away, so the lower −13 wins.
    const Case cases[] = {
        {1.4f, 1, 2.0f},                          // Major: 2 is nearer than 0
        {1.0f, 1, 0.0f},                          // tie between 0 and 2
        {3.5f, 4, 0.0f},                          // Oct+5th: tie between 0 and 7
        {10.0f, 4, 12.0f},                        // the next octave's root
        {-5.2f, 4, -5.0f},                        // the fifth below
        {6.0f, 3, 7.0f},                          // Penta: no 5 or 6
        {-0.4f, 2, 0.0f},                         // Minor: octave -1 still reaches 0
        {11.6f, 2, 12.0f},                        // Minor: 10 or 12, 12 is nearer
        {-13.0f, 1, -13.0f}, {-12.5f, 1, -13.0f}, // tie between -13 and -12
        {23.9f, 3, 24.0f},
    };

    for (const auto& c : cases)
        EXPECT_EQ (quantiseToScale (c.value, c.scale), c.expected) << c.value << " in scale " << c.scale;
}

TEST (ScaleQuantiser, ChromaticAndUnknownScalesLeaveTheValueAlone)
{
    // Scale 0 and the out-of-range indexes −1, 5 and 99 all pass the value through exactly.
    for (const auto scale : {0, -1, 5, 99})
        for (const auto value : {1.4f, -7.25f, 0.001f, 1000.5f})
            EXPECT_EQ (quantiseToScale (value, scale), value);
}

TEST (ScaleQuantiser, NoDegreeIsNearerThanTheResult)
{
    // Entry 0 is empty so that each index matches its scale number.
    const std::vector<int> degrees[] = {{}, {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 4, 7, 9}, {0, 7}};

    for (int scale = 1; scale <= 4; ++scale)
    {
        // 0.0625 is exact in binary, so the walk lands exactly on tie points such as 1.0 and 3.5
        // with no drift.
        for (auto value = -30.0f; value <= 30.0f; value += 0.0625f)
        {
            const auto result = quantiseToScale (value, scale);
            ASSERT_EQ (result, std::round (result));

            // Brings negative results into 0–11; for example −1 % 12 is −1, which becomes 11.
            const auto pitchClass = ((int) result % 12 + 12) % 12;
            ASSERT_NE (std::find (degrees[scale].begin(), degrees[scale].end(), pitchClass), degrees[scale].end())
                << result << " is not in scale " << scale;

            // Octaves −4 to 4 span −48 to 59, enough to cover every note near values in −30 to 30.
            for (int octave = -4; octave <= 4; ++octave)
                for (const auto d : degrees[scale])
                {
                    const auto note = (float) (octave * 12 + d);
                    const auto distance = std::abs (value - note);
                    const auto best = std::abs (value - result);
                    // A rival note wins if it is strictly nearer, or equally near and lower; this
                    // is the quantiser's tie rule restated.
                    const auto better = distance < best || (!(distance > best) && note < result);
                    ASSERT_FALSE (better) << value << " went to " << result << " but " << note << " wins";
                }
        }
    }
}

TEST (ScaleQuantiser, ValuesWithoutAnIntOctaveGiveZero)
{
    for (const auto value : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 1.0e20f, -1.0e20f})
        for (int scale = 1; scale <= 4; ++scale)
            EXPECT_EQ (quantiseToScale (value, scale), 0.0f) << value;

    // Far out, but with an octave that fits: still the nearest note.
    EXPECT_EQ (quantiseToScale (1200.3f, 4), 1200.0f);
    // In octave-plus-fifth, −1200 and −1193 are both 3.5 away, and the lower one wins.
    EXPECT_EQ (quantiseToScale (-1196.5f, 4), -1200.0f); // a tie far below zero
}
