/*
 * Checks the echo-with-grains kernel driven by prepareGreyhole and processGreyhole. It covers a
 * tap reading the delay behind the write index, fed-back signal clamped before it is stored, and
 * four grains that respawn around the echo point at a pitch-set speed and are panned across the
 * width. It also covers what the frozen and off switches keep still. makeGreyhole prepares a
 * seeded state with no feedback or diffusion, and run pushes a buffer through in blocks.
 * firstTapEcho tells the tap from a grain because the tap gives half the wet signal to both sides
 * at once. The last test drives the same kernel through the processor's two slots.
 */
#include "engine/kernels/GreyholeKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace kernel_testing;

namespace
{
// Fixed seed, so grain respawns draw the same numbers on every run.
constexpr juce::int64 seed = 3;

// A prepared echo without feedback, grains close to the echo point, wet only.
std::unique_ptr<GreyholeState> makeGreyhole (double sampleRate = 44100.0)
{
    auto state = std::make_unique<GreyholeState>();
    prepareGreyhole (*state, sampleRate, 512);
    state->random.setSeed (seed);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    // 380 ms is 16758 samples at 44.1 kHz, the distance GrainsRespawnAroundTheEchoPoint relies on.
    state->delayMs = 380.0f;
    state->feedback = 0.0f;
    state->diffusion = 0.0f;
    state->pitch = 0.0f;
    state->width = 1.0f;
    return state;
}

juce::AudioBuffer<float> run (GreyholeState& state, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    return runInBlocks (processGreyhole, state, input, blockSize);
}

// The echo tap is half the wet signal on both sides at once; a grain alone
// gives at most 0.375 of a sample, and only on the side it leans to.
int firstTapEcho (const juce::AudioBuffer<float>& output, float impulse)
{
    // Returns the first sample where both sides pass 0.45 of the impulse, or -1 when none does.
    for (int i = 0; i < output.getNumSamples(); ++i)
        if (output.getSample (0, i) > 0.45f * impulse && output.getSample (1, i) > 0.45f * impulse)
            return i;
    return -1;
}
} // namespace

TEST (GreyholeKernel, EchoTapSitsTheDelayBehind)
{
    struct Case
    {
        float delayMs;
        int expectedDelay;
    };

    // 5 s ring at 44.1 kHz: the delay is at least 64 samples and at most half
    // the ring.
    for (const auto& c : {Case{20.0f, 882}, Case{2000.0f, 88200}, Case{1.0f, 64}, Case{3000.0f, 110250}})
    {
        SCOPED_TRACE (c.delayMs);
        auto greyhole = makeGreyhole();
        greyhole->delayMs = c.delayMs;
        // An impulse on sample 0 in a buffer 200 samples longer than the expected delay, so the
        // echo falls inside it.
        const auto output = run (*greyhole, makeImpulse (2, c.expectedDelay + 200, 0, 1.0f));
        EXPECT_EQ (firstTapEcho (output, 1.0f), c.expectedDelay);
        EXPECT_GE (output.getSample (0, c.expectedDelay), 0.5f - 1.0e-6f); // grains only add to it
    }
}

TEST (GreyholeKernel, FedBackShareIsClampedBeforeTheInputIsAdded)
{
    auto greyhole = makeGreyhole();
    greyhole->feedback = 0.85f;
    greyhole->diffusion = 0.5f;

    // A full-scale square wave: the echoes pile up on both signs.
    const auto length = 3 * 44100;
    // Three seconds (132300 samples) fit in the 220500-sample ring, so ring index i still holds
    // what was stored for input sample i.
    juce::AudioBuffer<float> input (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            input.setSample (c, i, (i / 3000) % 2 == 0 ? 1.0f : -1.0f);
    const auto output = run (*greyhole, input);
    // allFinite guards against the fed-back sum running away at feedback 0.85.
    EXPECT_TRUE (allFinite (output));

    // Each stored value is its input plus at most 0.95 of fed-back signal.
    auto largestFedBack = 0.0f;
    auto largestStored = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto stored = greyhole->ring.getSample (c, i);
            largestFedBack = juce::jmax (largestFedBack, std::abs (stored - input.getSample (c, i)));
            largestStored = juce::jmax (largestStored, std::abs (stored));
        }
    // The clamp is reached exactly: the fed-back share tops out at 0.95.
    EXPECT_FLOAT_EQ (largestFedBack, 0.95f);
    // 1 from the input plus 0.95 fed back.
    EXPECT_FLOAT_EQ (largestStored, 1.95f);
}

TEST (GreyholeKernel, GrainsSpreadAcrossTheWidth)
{
    struct Case
    {
        float width;
        float pans[4];
    };

    // The pans follow (g / 3 - 0.5) × width + 0.5 for grain g. At width 0.5, grain 1 gets (1/3 -
    // 0.5) × 0.5 + 0.5 = 5/12.
    for (const auto& c : {Case{1.0f, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
                          Case{0.5f, {0.25f, 5.0f / 12.0f, 7.0f / 12.0f, 0.75f}}, Case{0.0f, {0.5f, 0.5f, 0.5f, 0.5f}}})
    {
        for (int grain = 0; grain < 4; ++grain)
        {
            SCOPED_TRACE (juce::String (c.width) + " width, grain " + juce::String (grain));
            auto greyhole = makeGreyhole();
            greyhole->width = c.width;
            greyhole->ring.clear();
            // A ring full of 1.0 makes the tap and any grain read 1.0 wherever they sit.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (greyhole->ring.getWritePointer (ch), 1.0f, greyhole->ringLength);
            // Frozen, so the one processed sample does not overwrite the ring.
            greyhole->frozen = true;

            // Only this grain is at its window's peak; the others start at 0.
            for (int g = 0; g < 4; ++g)
                greyhole->grains[g].age = g == grain ? greyhole->grainWindow / 2 : 0;

            const auto output = run (*greyhole, silence (1));
            // The tap adds 0.5 to each side. What remains, divided by the grain's peak gain of
            // 0.375, is its pan gain: cos of pan × π/2 on the left and sin on the right.
            const auto left = (output.getSample (0, 0) - 0.5f) / 0.375f;
            const auto right = (output.getSample (1, 0) - 0.5f) / 0.375f;
            EXPECT_NEAR (left, std::cos (c.pans[grain] * 1.5707964f), 1.0e-4f);
            EXPECT_NEAR (right, std::sin (c.pans[grain] * 1.5707964f), 1.0e-4f);
        }
    }
}

TEST (GreyholeKernel, GrainsRespawnAroundTheEchoPoint)
{
    for (const auto diffusion : {0.0f, 1.0f})
    {
        SCOPED_TRACE (diffusion);
        auto greyhole = makeGreyhole();
        greyhole->diffusion = diffusion;
        greyhole->pitch = 12.0f;
        // 380 ms × 44.1 samples per ms.
        const auto d = 16758; // 380 ms
        // The limit of the respawn spread: half of d at diffusion 0 (8379), and one and a half d
        // at diffusion 1 (25137).
        const auto reach = d * (diffusion * 2.0 + 1.0) * 0.5;

        double widest = 0.0;
        for (int sample = 0; sample < 20000; ++sample)
        {
            int agesBefore[4];
            for (int g = 0; g < 4; ++g)
                agesBefore[g] = greyhole->grains[g].age;

            run (*greyhole, silence (1));

            for (int g = 0; g < 4; ++g)
            {
                // Age 1 after a nonzero age means the grain was just respawned. A grain going from
                // 0 to 1 only moved on, so it is skipped.
                if (greyhole->grains[g].age != 1 || agesBefore[g] == 0)
                    continue;
                // Spawned this sample at the echo point plus the spread, then
                // moved on by one step of the octave-up ratio.
                const auto echoPoint = (greyhole->writeIndex - 1) - d;
                // Subtracting 2.0 undoes the one step the grain took at increment 2.
                auto offset = greyhole->grains[g].readPosition - 2.0 - echoPoint;
                // Wraps the offset into ±ringLength / 2, so a spawn across the ring's end is not
                // read as a distance of nearly a whole ring.
                offset -= std::round (offset / greyhole->ringLength) * greyhole->ringLength;
                ASSERT_LE (std::abs (offset), reach);
                widest = juce::jmax (widest, std::abs (offset));
            }
        }
        // Over 20000 samples the spread must use more than half its reach, showing the grains do
        // not stay near the echo point.
        EXPECT_GT (widest, reach * 0.5);
    }
}

TEST (GreyholeKernel, GrainPitchSetsTheirReadSpeed)
{
    for (const auto pitch : {-12.0f, 0.0f, 7.0f, 12.0f})
    {
        SCOPED_TRACE (pitch);
        auto greyhole = makeGreyhole();
        greyhole->pitch = pitch;
        greyhole->grains[0].age = 0; // stays within its window for the run
        const auto before = greyhole->grains[0].readPosition;
        run (*greyhole, silence (1000));
        // After 1000 samples the read position has moved 500 samples at -12, 1000 at 0, about
        // 1498.3 at 7, and 2000 at 12.
        EXPECT_NEAR (greyhole->grains[0].readPosition - before, 1000.0 * std::pow (2.0, pitch / 12.0), 1.0e-6);
    }
}

TEST (GreyholeKernel, FrozenEchoRepeatsTheLastEchoPeriod)
{
    // 500 ms is 22050 samples: grains near the echo point never reach the
    // newest samples, so only the tap can play an impulse written last.
    auto greyhole = makeGreyhole();
    greyhole->delayMs = 500.0f;
    // 500 ms at 44.1 kHz.
    const auto d = 22050;
    // A second of silence first, so everything recorded around the impulse is silent.
    run (*greyhole, silence (44100));
    // A one-sample impulse, the last sample recorded before freezing.
    run (*greyhole, makeImpulse (2, 1, 0, 0.6f));

    greyhole->frozen = true;
    const auto frozen = run (*greyhole, silence (3 * d + 100));
    for (int i = 0; i < frozen.getNumSamples(); ++i)
    {
        // The tap gives half of 0.6 on samples d - 1, 2d - 1 and 3d - 1. The impulse was recorded
        // one sample before this run, so it is d behind on sample d - 1, and the frozen tap keeps
        // returning to it every d samples.
        const auto expected = (i + 1) % d == 0 ? 0.3f : 0.0f;
        ASSERT_NEAR (frozen.getSample (0, i), expected, 1.0e-6f) << "sample " << i;
        ASSERT_NEAR (frozen.getSample (1, i), expected, 1.0e-6f) << "sample " << i;
    }

    // Thawed, the tap reads d samples behind the write index again.
    greyhole->frozen = false;
    const auto thawed = run (*greyhole, silence (d + 10));
    // Writing resumes where it stopped, so the impulse at writeIndex - 1 comes back d samples
    // later, on sample d - 1.
    EXPECT_GE (thawed.getSample (0, d - 1), 0.3f - 1.0e-6f);
    EXPECT_GE (thawed.getSample (1, d - 1), 0.3f - 1.0e-6f);
    // The first 100 thawed samples are silent because the tap reads the silence recorded before
    // the impulse.
    EXPECT_LT (thawed.getMagnitude (0, 100), 1.0e-6f);
}

TEST (GreyholeKernel, FreezeKeepsTheRingAndItsWriteIndex)
{
    auto greyhole = makeGreyhole();
    greyhole->feedback = 0.5f;
    run (*greyhole, makeNoise (2, 44100, 0.3f));
    const auto ringBefore = greyhole->ring;
    const auto writeIndex = greyhole->writeIndex;

    greyhole->frozen = true;
    // A different noise (seed 5), so any write during the freeze would show in the ring.
    const auto output = run (*greyhole, makeNoise (2, 20000, 0.3f, 5));
    EXPECT_TRUE (buffersEqual (greyhole->ring, ringBefore));
    EXPECT_EQ (greyhole->writeIndex, writeIndex);
    // Grains and the tap still play the frozen ring.
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
}

TEST (GreyholeKernel, OffStandsCompletelyStill)
{
    auto greyhole = makeGreyhole();
    greyhole->feedback = 0.5f;
    run (*greyhole, makeNoise (2, 30000, 0.3f));

    const auto ringBefore = greyhole->ring;
    const auto writeIndex = greyhole->writeIndex;
    // The generator's seed shows whether any respawn drew a number.
    const auto randomSeed = greyhole->random.getSeed();
    double positions[4];
    int ages[4];
    for (int g = 0; g < 4; ++g)
    {
        positions[g] = greyhole->grains[g].readPosition;
        ages[g] = greyhole->grains[g].age;
    }

    greyhole->on = false;
    const auto input = makeNoise (2, 20000, 0.3f, 6);
    // Off returns the input sample for sample.
    EXPECT_TRUE (buffersEqual (run (*greyhole, input), input));
    EXPECT_TRUE (buffersEqual (greyhole->ring, ringBefore));
    EXPECT_EQ (greyhole->writeIndex, writeIndex);
    EXPECT_EQ (greyhole->random.getSeed(), randomSeed);
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_EQ (greyhole->grains[g].readPosition, positions[g]);
        EXPECT_EQ (greyhole->grains[g].age, ages[g]);
    }
}

TEST (GreyholeKernel, DisplayShowsThePeaksWrittenIntoTheRing)
{
    auto greyhole = makeGreyhole();
    const auto input = makeNoise (2, 30000, 0.5f);
    run (*greyhole, input, 700); // without feedback the ring stores the input

    expectSameBins (greyhole->visualizer, *binsOfRecording (input, input.getNumSamples(), greyhole->ringLength));
    // The write position is shown as a fraction of the ring: 30000 / 220500 at 44.1 kHz.
    EXPECT_FLOAT_EQ (greyhole->visualizer.writePosition.load(), 30000.0f / (float) greyhole->ringLength);
    for (int g = 0; g < 4; ++g)
        EXPECT_FLOAT_EQ (greyhole->visualizer.markers[g].load(),
                         (float) (greyhole->grains[g].readPosition / greyhole->ringLength));
    // There are only four grains, so marker 4 stays at -1, the empty mark.
    EXPECT_EQ (greyhole->visualizer.markers[4].load(), -1.0f);
}

TEST (GreyholeKernel, SurvivesExtremeSettingsBlockSizesAndChannelCounts)
{
    struct Setting
    {
        float delayMs, feedback, diffusion, pitch, blend, width;
    };

    // The shortest and the longest delay at full feedback and diffusion, with pitch an octave up
    // and then down, followed by a mild setting.
    const Setting settings[]{{20.0f, 0.85f, 1.0f, 12.0f, 1.0f, 1.0f},
                             {2000.0f, 0.85f, 1.0f, -12.0f, 0.0f, 0.0f},
                             {20.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}};

    for (const auto& setting : settings)
        for (const auto channels : {1, 2, 3})
            for (const auto blockSize : {1, 7, 64, 4096})
            {
                SCOPED_TRACE (juce::String (channels) + " channels, blocks of " + juce::String (blockSize));
                // At 22.05 kHz the ring and the delays are half as many samples.
                auto greyhole = makeGreyhole (22050.0);
                greyhole->delayMs = setting.delayMs;
                greyhole->feedback = setting.feedback;
                greyhole->diffusion = setting.diffusion;
                greyhole->pitch = setting.pitch;
                greyhole->blend = setting.blend;
                greyhole->width = setting.width;

                auto input = makeStressInput (channels, blockSize);

                auto output = run (*greyhole, input, blockSize);
                // Each stage's output feeds the next: first plain, then frozen, then frozen with a
                // 20 ms delay.
                greyhole->frozen = true;
                output = run (*greyhole, output, blockSize);
                greyhole->delayMs = 20.0f; // shorter than the frozen tap's position
                output = run (*greyhole, output, blockSize);

                // The third channel must come out silent and every value must be finite.
                expectFiniteWithSilentThirdChannel (output, channels);
            }
}

TEST (GreyholeKernel, RunsInEitherSlotThroughTheProcessor)
{
    QuorvaleFXProcessor processor;
    // Both slots are set to algorithm 9, and slot B's engine is read as greyhole below.
    selectAlgorithms (processor, 9, 9);
    // Slot A is wet only at 20 ms (882 samples). Slot B has mix_b 0 and its own delay, feedback,
    // diffusion and pitch.
    setParameters (processor, {{"mix", 1.0f},
                               {"width", 1.0f},
                               {"gh_delay", 20.0f},
                               {"gh_feedback", 0.0f},
                               {"gh_diffusion", 0.0f},
                               {"mix_b", 0.0f},
                               {"gh_delay_b", 1234.0f},
                               {"gh_feedback_b", 0.6f},
                               {"gh_diffusion_b", 0.3f},
                               {"gh_pitch_b", -5.0f}});
    processor.prepareToPlay (44100.0, 512);

    const auto output = render (processor, makeImpulse (2, 2048, 0, 0.6f), 512);
    // The first echo on both sides is slot A's tap at 882 samples, from a 0.6 impulse.
    EXPECT_EQ (firstTapEcho (output, 0.6f), 882);

    // Slot B's parameters arrive on its own engine, apart from slot A's.
    const auto& b = processor.slotEngines[1].greyhole;
    EXPECT_FLOAT_EQ (b.delayMs, 1234.0f);
    EXPECT_FLOAT_EQ (b.feedback, 0.6f);
    EXPECT_FLOAT_EQ (b.diffusion, 0.3f);
    EXPECT_FLOAT_EQ (b.pitch, -5.0f);
}
