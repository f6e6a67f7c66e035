/*
 * Checks the granular kernel driven by prepareGlut and processGlut: where grains start in the
 * recording ring, how long they play, when new ones are started, how pitch and the window shape
 * what they read, and what the off and frozen switches keep still. Each test builds a fresh state
 * with makeGlut. Its fixed random seed lets a test rebuild the kernel's draws with its own
 * juce::Random and predict start points and pans exactly. fillRingWithSine and the all-ones pass
 * in the window test record a known signal first, so later output can be checked against it.
 */
#include "engine/kernels/GlutKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kernel_testing;

namespace
{
constexpr double rate = 44100.0;
// Ten seconds at rate. Every wrap, marker and start point below is computed against this number,
// so it must match the ring prepareGlut builds at 44.1 kHz.
constexpr int ringLength = 441000;

// Fresh state with reproducible draws: seed 99, grains of 100 ms (4410 samples), density 10, no
// pitch shift or jitter, and starts at the middle of the ring.
std::unique_ptr<GlutState> makeGlut()
{
    auto state = std::make_unique<GlutState>();
    prepareGlut (*state, rate, 512);
    state->random.setSeed (99);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    state->position = 0.5f;
    state->grainSizeMs = 100.0f;
    state->density = 10.0f;
    state->pitch = 0.0f;
    state->jitter = 0.0f;
    state->width = 0.5f;
    return state;
}

// Records one period-100 sine through the whole ring with the grains off.
void fillRingWithSine (GlutState& state)
{
    // With the grains off the kernel still records, as
    // OffRecordsButPassesTheInputAndFreezesTheGrains shows, so the ring fills with the sine while
    // no grain moves or draws.
    state.on = false;
    juce::AudioBuffer<float> block (2, 4410);
    // 100 blocks of 4410 cover exactly one ring length. The phase uses the running index start +
    // i, so the sine runs on across block edges without a jump.
    for (int start = 0; start < ringLength; start += 4410)
    {
        for (int i = 0; i < 4410; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i,
                                 std::sin (juce::MathConstants<float>::twoPi * (float) ((start + i) % 100) / 100.0f));
        processGlut (state, block);
    }
    state.on = true;
}

// Counts the places in the grain pool whose active flag is set; the other places are free to be
// reused.
int activeGrains (const GlutState& state)
{
    int count = 0;
    for (const auto& grain : state.grains)
        count += grain.active ? 1 : 0;
    return count;
}
} // namespace

TEST (GlutKernel, GrainsStartAroundThePositionSpreadByTheJitter)
{
    struct Case
    {
        float position;
        float jitter;
    };

    for (const auto& c : {Case{0.25f, 0.0f}, Case{1.0f, 0.0f}, Case{0.5f, 0.6f}, Case{0.05f, 1.0f}})
    {
        auto glut = makeGlut();
        glut->position = c.position;
        glut->jitter = c.jitter;
        glut->width = 0.8f;

        // A second generator with the same seed replays the kernel's first two draws: r1 places
        // the start and r2 the pan.
        juce::Random expected (glut->random.getSeed());
        const auto r1 = (double) expected.nextFloat();
        const auto r2 = expected.nextFloat();
        // Jitter spreads the start up to half a ring times jitter on either side of position. For
        // example, position 0.05 with jitter 1 gives 22050 plus up to ±220500, which can fall
        // below zero.
        auto start = (r1 * 2.0 - 1.0) * ((double) c.jitter * ringLength * 0.5) + (double) c.position * ringLength;
        // Folds the start back into [0, ringLength). Position 1.0 without jitter gives 441000,
        // which wraps to 0.
        start = start < 0.0 ? start + ringLength : (start >= ringLength ? start - ringLength : start);

        runSilence (processGlut, *glut, 1); // starts a grain and plays its first sample

        const auto& grain = glut->grains[0];
        ASSERT_TRUE (grain.active);
        EXPECT_EQ (grain.age, 1);
        // At pitch 0 the increment is 1, so after its first sample the grain sits one sample past
        // its start.
        EXPECT_DOUBLE_EQ (grain.readPosition - 1.0, start) << c.position << " " << c.jitter;
        // With width 0.8 the pan spans 0.1 to 0.9, so the clamp does not bite here.
        EXPECT_FLOAT_EQ (grain.pan, juce::jlimit (0.0f, 1.0f, (r2 - 0.5f) * 0.8f + 0.5f));
        if (c.jitter <= 0.0f)
        {
            // Without jitter the start is an exact product, so exact equality must hold.
            EXPECT_EQ (grain.readPosition - 1.0, c.position >= 1.0f ? 0.0 : c.position * (double) ringLength);
        }
    }
}

TEST (GlutKernel, GrainLengthFollowsTheSizeWithAFloorOf8Samples)
{
    struct Case
    {
        float sizeMs;
        int expectedLength;
    };

    // Length is the size in samples, truncated, then raised to at least 8. 5 ms is 220.5 → 220,
    // 0.18 ms is 7.94 → 8, and 0.2 ms is 8.82, which truncates to 8 on its own.
    for (const auto& c : {Case{5.0f, 220}, Case{100.0f, 4410}, Case{0.1f, 8}, Case{0.18f, 8}, Case{0.2f, 8}})
    {
        auto glut = makeGlut();
        glut->grainSizeMs = c.sizeMs;
        glut->density = 0.5f; // no second grain for two seconds
        runSilence (processGlut, *glut, 1);
        EXPECT_EQ (glut->grains[0].length, c.expectedLength) << c.sizeMs;

        // The grain plays exactly its length, then frees its place.
        runSilence (processGlut, *glut, c.expectedLength - 2);
        // After 1 + (length - 2) samples the grain has age length - 1 and still plays; the next
        // sample is its last.
        EXPECT_TRUE (glut->grains[0].active);
        runSilence (processGlut, *glut, 1);
        EXPECT_FALSE (glut->grains[0].active);
    }
}

TEST (GlutKernel, LowDensityStartsOneGrainEveryTwoSeconds)
{
    auto glut = makeGlut();
    glut->density = 0.5f;
    glut->grainSizeMs = 10.0f;
    std::vector<int> starts;

    for (int i = 0; i < 3 * 88200 + 10; ++i)
    {
        runSilence (processGlut, *glut, 1);
        // Checking place 0 alone is enough. Each 441-sample grain ends long before the next start,
        // so the first free place is always 0, and age 1 marks a start made on this sample.
        if (glut->grains[0].active && glut->grains[0].age == 1)
            starts.push_back (i);
        ASSERT_LE (activeGrains (*glut), 1);
    }

    // The first countdown starts at 0 and ends one sample past it, so the second
    // grain comes 88199 samples after the first; from then on every 88200.
    EXPECT_EQ (starts, (std::vector<int>{0, 88199, 176399, 264599}));
}

// At 50 grains a second of 1 s each, 32 grains fill up: further starts are
// skipped without a draw, and the countdown keeps its beat of 882 samples, so
// the first free place is taken again on that grid.
TEST (GlutKernel, SkipsStartsWhileAll32GrainsAreBusy)
{
    auto glut = makeGlut();
    glut->density = 50.0f;
    // 882 samples between starts (44100 / 50) and 44100 samples per grain means about 50 grains
    // would overlap, against a pool of 32.
    glut->grainSizeMs = 1000.0f;

    // Starts fall on sample 0 and then on 882 k - 1.
    runSilence (processGlut, *glut, 31 * 882);
    // 31 × 882 = 27342 samples take in the start at 0 and those for k = 1 to 31, the last on
    // sample 27341: 32 starts in all.
    EXPECT_EQ (activeGrains (*glut), 32);
    // Taken once the pool is full, to prove later that a skipped start leaves the generator
    // untouched.
    const auto seed = glut->random.getSeed();

    // Grain 0 ends on sample 44099, just as the start due then finds all 32
    // busy; grain 1 ends on sample 44980.
    runSilence (processGlut, *glut, 44981 - 31 * 882);
    // Grains 0 and 1 have both ended, leaving 30. The start due on sample 44099 was dropped, not
    // held over.
    EXPECT_EQ (activeGrains (*glut), 30);
    EXPECT_FALSE (glut->grains[0].active);
    EXPECT_EQ (glut->random.getSeed(), seed) << "a skipped start drew a number";

    runSilence (processGlut, *glut, 1); // sample 44981 = 51 x 882 - 1
    // The new grain lands in the lowest free place, 0, not in 1.
    EXPECT_TRUE (glut->grains[0].active);
    EXPECT_EQ (glut->grains[0].age, 1);
    EXPECT_FALSE (glut->grains[1].active);
    EXPECT_NE (glut->random.getSeed(), seed);
}

TEST (GlutKernel, PitchTwelveReadsAtTwiceTheSpeedAndWrapsAtTheEnd)
{
    // Plays one 4410-sample grain over the recorded period-100 sine, centred and alone with the
    // ring frozen, and counts sign changes on the left channel.
    const auto zeroCrossings = [] (float pitch)
    {
        auto glut = makeGlut();
        fillRingWithSine (*glut);
        glut->frozen = true;
        glut->pitch = pitch;
        glut->width = 0.0f;
        glut->density = 0.5f;
        glut->grainSizeMs = 100.0f; // 4410 samples

        juce::AudioBuffer<float> out (2, 4410);
        out.clear();
        processGlut (*glut, out);
        EXPECT_DOUBLE_EQ (glut->grains[0].increment, std::pow (2.0, pitch / 12.0));

        int crossings = 0;
        // Samples 1001 to 3399 skip the quiet edges of the window. Those 2399 samples hold about
        // 24 periods with two crossings each, so unison gives about 48.
        for (int i = 1001; i < 3400; ++i)
            crossings += (out.getSample (0, i - 1) < 0.0f) != (out.getSample (0, i) < 0.0f) ? 1 : 0;
        return crossings;
    };

    const auto unison = zeroCrossings (0.0f);
    EXPECT_NEAR (unison, 48, 1);
    // Reading at twice the speed doubles the crossings, within a margin of 2.
    EXPECT_NEAR (zeroCrossings (12.0f), 2 * unison, 2);

    auto glut = makeGlut();
    glut->pitch = 12.0f;
    glut->position = 0.9999f;
    glut->density = 0.5f;
    // At increment 2, 100 samples carry the grain 200 samples, from 0.9999 × 441000 ≈ 440955.9
    // past the end to about 155.9.
    runSilence (processGlut, *glut, 100);
    // The float 0.9999f widened to double, the same value the float position field holds.
    const auto start = (double) 0.9999f * ringLength;
    EXPECT_NEAR (glut->grains[0].readPosition, start + 200.0 - ringLength, 1.0e-6);
}

TEST (GlutKernel, GrainIsASquaredSineWindowTimes14PannedByEqualPower)
{
    auto glut = makeGlut();
    glut->on = false;
    juce::AudioBuffer<float> ones (2, 44100);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 44100);
    // Ten one-second blocks of ones (441000 samples) fill the whole ring with 1.0. A grain then
    // reads 1.0 wherever it starts, and its output is its window alone.
    for (int block = 0; block < 10; ++block)
    {
        // Processing works in place, so each pass gets its own copy of the ones.
        auto copy = ones;
        processGlut (*glut, copy);
    }

    glut->on = true;
    glut->frozen = true;
    // Two seconds between starts leaves a single grain in the 2400-sample block.
    glut->density = 0.5f;
    glut->grainSizeMs = 50.0f; // 2205 samples
    glut->width = 0.0f;        // every pan in the middle

    juce::AudioBuffer<float> out (2, 2400);
    // out starts silent, so any dry share that blend keeps adds nothing to the expected values.
    out.clear();
    processGlut (*glut, out);

    // Equal-power gain at pan 0.5: cos(π/4) ≈ 0.7071 on each side.
    const auto centre = std::cos (0.5f * 1.5707964f);
    for (int i = 0; i < 2400; ++i)
    {
        // Squared sine window over the 2205-sample grain, and zero once the grain has ended.
        const auto s = i < 2205 ? std::sin (3.1415927f * (float) i / 2205.0f) : 0.0f;
        const auto expected = centre * (s * s) * 1.4f;
        ASSERT_NEAR (out.getSample (0, i), expected, 2.0e-6f) << i;
        ASSERT_NEAR (out.getSample (1, i), expected, 2.0e-6f) << i;
    }
    // At the window's middle the output is 0.7071 × 1.4 ≈ 0.99.
    EXPECT_NEAR (out.getSample (0, 1102), 0.99f, 0.01f);
}

TEST (GlutKernel, MarkersShowTheFirstEightActiveGrains)
{
    auto glut = makeGlut();
    glut->on = false; // nothing moves, the display is still written
    // Twelve grains with read positions 1000, 2000 and so on, place 2 idle. The long length keeps
    // every grain from ending during the run.
    for (int g = 0; g < 12; ++g)
    {
        glut->grains[g].active = g != 2;
        glut->grains[g].readPosition = 1000.0 * (g + 1);
        glut->grains[g].length = 100000;
    }

    runSilence (processGlut, *glut, 64);

    // The markers skip idle place 2 and stop after eight, so places 9 to 11 are not shown.
    const int shown[] = {0, 1, 3, 4, 5, 6, 7, 8};
    for (int m = 0; m < 8; ++m)
        EXPECT_FLOAT_EQ (glut->visualizer.markers[m].load(), (float) (1000.0 * (shown[m] + 1) / ringLength));

    for (int g = 3; g < 12; ++g)
        glut->grains[g].active = false;
    runSilence (processGlut, *glut, 64);
    EXPECT_FLOAT_EQ (glut->visualizer.markers[1].load(), 2000.0f / ringLength);
    // -1 marks a marker with no active grain behind it.
    for (int m = 2; m < 8; ++m)
        EXPECT_EQ (glut->visualizer.markers[m].load(), -1.0f);
    // regionStart reports the position set in makeGlut, 0.5.
    EXPECT_EQ (glut->visualizer.regionStart.load(), 0.5f);
}

TEST (GlutKernel, OffRecordsButPassesTheInputAndFreezesTheGrains)
{
    auto glut = makeGlut();
    // 300 samples start grain 0 and move it, so its position and the countdown hold values worth
    // comparing.
    runSilence (processGlut, *glut, 300);
    const auto position = glut->grains[0].readPosition;
    const auto countdown = glut->spawnCountdown;
    const auto seed = glut->random.getSeed();

    glut->on = false;
    auto block = makeNoise (2, 1000, 0.5f);
    const auto input = block;
    processGlut (*glut, block);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
    // Recording went on through the 1000 off samples: 300 + 1000.
    EXPECT_EQ (glut->writeIndex, 1300);
    // Index 1299 holds the last input sample, and it does so on channel 1 as well.
    EXPECT_EQ (glut->ring.getSample (1, 300 + 999), input.getSample (1, 999));
    EXPECT_EQ (glut->grains[0].readPosition, position);
    EXPECT_EQ (glut->spawnCountdown, countdown);
    EXPECT_EQ (glut->random.getSeed(), seed);
    // The display still shows the grain where it stopped.
    EXPECT_FLOAT_EQ (glut->visualizer.markers[0].load(), (float) (position / ringLength));
}

TEST (GlutKernel, FrozenStopsRecordingWhileGrainsPlayTheRing)
{
    auto glut = makeGlut();
    fillRingWithSine (*glut);
    const auto writeIndex = glut->writeIndex;
    const juce::AudioBuffer<float> ring (glut->ring);

    glut->frozen = true;
    // At density 40 several grains overlap across the 8192-sample block.
    glut->density = 40.0f;
    auto block = makeNoise (2, 8192, 0.9f);
    processGlut (*glut, block);

    EXPECT_EQ (glut->writeIndex, writeIndex);
    // Every 97th sample is enough to show the ring was not written.
    for (int i = 0; i < ringLength; i += 97)
        ASSERT_EQ (glut->ring.getSample (0, i), ring.getSample (0, i));
    // Samples 2000 to 7999 of the left channel carry the grains' reading of the recorded sine.
    EXPECT_GT (block.getRMSLevel (0, 2000, 6000), 0.2f);
}

TEST (GlutKernel, MonoBlockGetsTheLeftResult)
{
    auto stereoGlut = makeGlut();
    auto monoGlut = makeGlut();
    // Both states start from the same seed and settings. Their left results can match only if the
    // kernel's draws do not depend on the channel count.
    for (auto* g : {stereoGlut.get(), monoGlut.get()})
    {
        g->density = 30.0f;
        g->jitter = 0.05f;
        g->blend = 0.6f;
        g->width = 1.0f;
        g->position = 0.0f; // grains read what was just recorded
    }

    const auto mono = makeNoise (1, 4096, 0.5f);
    juce::AudioBuffer<float> stereo (2, 4096);
    // Both stereo channels carry the mono signal, so the stereo left input equals the mono input.
    stereo.copyFrom (0, 0, mono, 0, 0, 4096);
    stereo.copyFrom (1, 0, mono, 0, 0, 4096);
    auto monoOut = mono;

    for (int start = 0; start < 4096; start += 512)
    {
        // These buffers point into the larger ones at start without copying, so each 512-sample
        // pass writes its result in place.
        juce::AudioBuffer<float> m (monoOut.getArrayOfWritePointers(), 1, start, 512);
        juce::AudioBuffer<float> s (stereo.getArrayOfWritePointers(), 2, start, 512);
        processGlut (*monoGlut, m);
        processGlut (*stereoGlut, s);
    }

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (monoOut.getSample (0, i), stereo.getSample (0, i)) << i;
    // A mono block is recorded into both ring channels.
    EXPECT_EQ (monoGlut->ring.getSample (1, 100), mono.getSample (0, 100));
}
