/*
 * Tests a kernel that records input into a ring and plays it back through several voices, each
 * reading at stretch times the pitch ratio. Each voice is faded by a squared-sine window of
 * windowSamples, and when its window ends it jumps by a random offset scaled by diffusion and its
 * age starts again. makeGlaciers prepares a state and seeds its generator with a fixed value, so a
 * second juce::Random with the same seed replays every jump. The tests cover the staggered first
 * jumps, the window weighting, the panning, the read rate, the state when the kernel is off,
 * staying finite and inside the ring under extreme settings, and the processor's conversion of
 * milliseconds to samples in both slots.
 */
#include "engine/kernels/GlaciersKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kernel_testing;

namespace
{
// The same seed feeds the kernel and the tests' expected generator, so their draws line up one for
// one.
constexpr juce::int64 seed = 3;

std::unique_ptr<GlaciersState> makeGlaciers (double sampleRate = 44100.0)
{
    auto state = std::make_unique<GlaciersState>();
    prepareGlaciers (*state, sampleRate, 512);
    // Seeded after prepareGlaciers, so the sequence starts from seed when processing begins.
    state->random.setSeed (seed);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    // With pitch 0 this makes every voice read 0.1 ring samples per output sample.
    state->stretch = 0.1f;
    state->diffusion = 0.5f;
    state->pitch = 0.0f;
    state->width = 1.0f;
    return state;
}

// Records `value` into the first `count` ring samples and silence after them
// through the whole ring, then freezes it.
void fillRing (GlaciersState& state, float value, int count)
{
    // One ring length of input fills the whole ring exactly once before it is frozen.
    auto block = silence (state.ringLength);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), value, count);
    recordThenFreeze (processGlaciers, state, block);
}

double wrapInto (double position, double length)
{
    // Loops rather than fmod, so an offset of any sign lands in [0, length) for the expected
    // positions.
    while (position < 0.0)
        position += length;
    while (position >= length)
        position -= length;
    return position;
}
} // namespace

TEST (GlaciersKernel, FirstJumpsAfterPrepareComeFromTheStaggeredAges)
{
    for (const auto diffusion : {0.5f, 0.0f, 1.0f})
    {
        auto glaciers = makeGlaciers();
        glaciers->diffusion = diffusion;
        // The age figures below assume this 22050-sample window at 44100 Hz.
        ASSERT_EQ (glaciers->windowSamples, 22050);
        const auto ringLength = (double) glaciers->ringLength;
        // A jump moves a voice by (r − 0.5) × span, so with diffusion 1 it stays within ±0.2 ring,
        // and with diffusion 0 it keeps its position.
        const auto span = (double) diffusion * ringLength * 0.4;
        // Rounded through float so that it matches the kernel's float stretch exactly.
        constexpr double advance = (double) 0.1f;
        juce::Random expected (seed);

        // Voice 3 (age 24000) jumps on the first sample.
        runSilence (processGlaciers, *glaciers, 1);
        const auto r1 = (double) expected.nextFloat();
        EXPECT_NEAR (glaciers->voices[3].readPosition,
                     wrapInto (0.75 * ringLength + (r1 - 0.5) * span, ringLength) + advance, 1.0e-6)
            << "diffusion " << diffusion;
        // After one sample voices 0 and 3 are at age 1 (voice 3 jumped and restarted), and the
        // others have moved on from 8000 and 16000; start positions are a quarter ring apart, e.g.
        // voice 2 at 0.5.
        EXPECT_EQ (glaciers->voices[3].age, 1);
        EXPECT_EQ (glaciers->voices[0].age, 1);
        EXPECT_EQ (glaciers->voices[1].age, 8001);
        EXPECT_EQ (glaciers->voices[2].age, 16001);
        EXPECT_NEAR (glaciers->voices[2].readPosition, 0.5 * ringLength + advance, 1.0e-9);

        // Voice 2 (age 16000) reaches its window's end 6050 samples in.
        runSilence (processGlaciers, *glaciers, 6049);
        // 22050 − 16000 = 6050: after 1 + 6049 samples voice 2 sits at the very end of its window
        // without having jumped yet.
        EXPECT_EQ (glaciers->voices[2].age, 22050);
        const auto before = glaciers->voices[2].readPosition;
        EXPECT_NEAR (before, 0.5 * ringLength + 6050 * advance, 1.0e-6);

        runSilence (processGlaciers, *glaciers, 1);
        const auto r2 = (double) expected.nextFloat();
        EXPECT_EQ (glaciers->voices[2].age, 1);
        EXPECT_NEAR (glaciers->voices[2].readPosition, wrapInto (before + (r2 - 0.5) * span, ringLength) + advance,
                     1.0e-6);
        // Voice 1 has aged 8000 + 6051 = 14051 and still has not jumped.
        EXPECT_EQ (glaciers->voices[1].age, 14051);

        // No other draw happened.
        EXPECT_EQ (glaciers->random.nextInt(), expected.nextInt());
    }
}

TEST (GlaciersKernel, WindowsWeightTheVoicesBySquaredSines)
{
    auto glaciers = makeGlaciers();
    fillRing (*glaciers, 1.0f, glaciers->ringLength);
    glaciers->width = 0.0f; // every voice centred

    const auto out = runSilence (processGlaciers, *glaciers, 6001);
    // A width of 0 pans each voice to the centre, where a constant-power gain is cos(π/4) on each
    // side, times the 0.375 voice gain.
    const auto gain = 0.375 * std::cos (juce::MathConstants<double>::pi / 4.0);

    for (const auto i : {0, 1, 1000, 6000})
    {
        // Ages at sample i: voice 3 restarted at sample 0.
        double sum = 0.0;
        // Voice 3 restarted at sample 0, so its age equals voice 0's; the others are 8000 and
        // 16000 ahead.
        for (const auto age : {i, 8000 + i, 16000 + i, i})
            sum += std::pow (std::sin (juce::MathConstants<double>::pi * age / 22050.0), 2.0);
        EXPECT_NEAR (out.getSample (0, i), gain * sum, 1.0e-5) << "sample " << i;
        EXPECT_NEAR (out.getSample (1, i), gain * sum, 1.0e-5) << "sample " << i;
    }
}

TEST (GlaciersKernel, VoicesArePannedAcrossTheWidthLeaningLeft)
{
    struct Case
    {
        float width;
        float pans[4];
    };

    // The pans match 0.5 − width/2 + j × width/4, so no voice reaches full right: with width 0.5
    // they are 0.25, 0.375, 0.5 and 0.625.
    const Case cases[] = {
        {1.0f, {0.0f, 0.25f, 0.5f, 0.75f}}, {0.5f, {0.25f, 0.375f, 0.5f, 0.625f}}, {0.0f, {0.5f, 0.5f, 0.5f, 0.5f}}};

    for (const auto& c : cases)
        for (int j = 0; j < GlaciersState::numVoices; ++j)
        {
            auto glaciers = makeGlaciers();
            fillRing (*glaciers, 1.0f, glaciers->ringLength / 2);
            glaciers->width = c.width;
            glaciers->stretch = 0.02f;

            // Voice j alone in the recorded half, at the top of its window.
            for (int v = 0; v < GlaciersState::numVoices; ++v)
            {
                // The ring is recorded only in its first half, so the other voices at 0.75 ring
                // read silence and only voice j is heard.
                glaciers->voices[v].readPosition = v == j ? 1000.0 : 0.75 * glaciers->ringLength;
                // Half a window gives sin²(π/2) = 1, so voice j plays at full weight.
                glaciers->voices[v].age = glaciers->windowSamples / 2;
            }

            const auto out = runSilence (processGlaciers, *glaciers, 1);
            const auto l = (double) out.getSample (0, 0);
            const auto r = (double) out.getSample (1, 0);
            // A total magnitude of 0.375 confirms constant-power panning, and atan2 over π/2
            // recovers the pan position.
            EXPECT_NEAR (std::sqrt (l * l + r * r), 0.375, 1.0e-6);
            EXPECT_NEAR (std::atan2 (r, l) / juce::MathConstants<double>::halfPi, c.pans[j], 1.0e-6)
                << "width " << c.width << " voice " << j;
        }
}

TEST (GlaciersKernel, VoicesAdvanceByStretchTimesPitchRatio)
{
    struct Case
    {
        float stretch;
        float pitch;
        double advance;
    };

    // The advance is stretch × 2^(pitch/12): 1 × 2 = 2, 0.5 × 0.5 = 0.25, and 7 semitones give
    // 1.4983.
    const Case cases[] = {
        {0.02f, 0.0f, 0.02}, {1.0f, 12.0f, 2.0}, {0.5f, -12.0f, 0.25}, {0.1f, 7.0f, 0.1 * 1.4983070768766815}};

    for (const auto& c : cases)
    {
        auto glaciers = makeGlaciers();
        glaciers->diffusion = 0.0f; // a jump keeps the position, only the window restarts
        glaciers->stretch = c.stretch;
        glaciers->pitch = c.pitch;
        const auto ringLength = (double) glaciers->ringLength;

        runSilence (processGlaciers, *glaciers, 10000);

        // The tolerance scales with the distance travelled, so fast and slow cases are held to the
        // same relative error.
        EXPECT_NEAR (glaciers->voices[0].readPosition, 10000 * c.advance, 1.0e-5 * 10000 * c.advance)
            << "stretch " << c.stretch << " pitch " << c.pitch;
        EXPECT_NEAR (glaciers->voices[3].readPosition, wrapInto (0.75 * ringLength + 10000 * c.advance, ringLength),
                     1.0e-5 * 10000 * c.advance)
            << "stretch " << c.stretch << " pitch " << c.pitch;
        // Each marker publishes its voice's position as a fraction of the ring, and marker 4,
        // which has no voice, reads -1.
        EXPECT_FLOAT_EQ (glaciers->visualizer.markers[0].load(),
                         (float) (glaciers->voices[0].readPosition / ringLength));
        EXPECT_EQ (glaciers->visualizer.markers[4].load(), -1.0f);
    }
}

TEST (GlaciersKernel, ShortestWindowRestartsEvery64Samples)
{
    // The window's end is reached after 64 samples; the next sample restarts it.
    for (const auto samples : {1, 63, 64, 65, 1000})
    {
        auto fresh = makeGlaciers();
        fresh->windowSamples = 64;
        for (auto& voice : fresh->voices)
            voice.age = 0;
        runSilence (processGlaciers, *fresh, samples);
        // Ages run 1 to 64: 64 samples end at 64, while 65 and 1000 give 1 and 40.
        EXPECT_EQ (fresh->voices[0].age, (samples - 1) % 64 + 1) << samples << " samples";
    }
}

TEST (GlaciersKernel, OffLeavesTheBlockAndTheVoicesButKeepsRecording)
{
    auto glaciers = makeGlaciers();
    glaciers->on = false;
    const auto input = makeNoise (2, 30000, 0.4f, 2);
    auto block = input;
    processGlaciers (*glaciers, block);

    for (int i = 0; i < 30000; i += 7)
        ASSERT_EQ (block.getSample (0, i), input.getSample (0, i));
    // When off, the block passes through untouched and the voices keep their ages and positions,
    // yet writeIndex moves on by all 30000 samples, so the ring keeps recording.
    EXPECT_EQ (glaciers->voices[3].age, 24000);
    EXPECT_EQ (glaciers->voices[1].readPosition, 0.25 * glaciers->ringLength);
    EXPECT_EQ (glaciers->writeIndex, 30000);
    // This is voice 2's start position, half the ring, as a fraction of the ring.
    EXPECT_EQ (glaciers->visualizer.markers[2].load(), 0.5f);
}

TEST (GlaciersKernel, ExtremeSettingsAnyBlockSizeAndMonoStayFiniteAndInTheRing)
{
    struct Settings
    {
        float stretch, diffusion, pitch, width;
        int windowSamples;
        double sampleRate;
    };

    // The cases include sample rates of 8 and 100 Hz, a window of ten million samples, and the
    // shortest window of 64.
    const Settings cases[] = {
        {1.0f, 1.0f, 24.0f, 1.0f, 64, 44100.0},  {0.02f, 1.0f, -24.0f, 0.0f, 64, 48000.0},
        {1.0f, 1.0f, 12.0f, 1.0f, 64, 8.0},      {0.02f, 0.0f, 0.0f, 0.5f, 10000000, 192000.0},
        {1.0f, 0.5f, 12.0f, 1.0f, 88200, 100.0},
    };

    for (const auto& s : cases)
        for (const auto channels : {1, 2})
            for (const auto blockSize : {0, 1, 7, 512, 5000})
            {
                auto glaciers = makeGlaciers (s.sampleRate);
                glaciers->stretch = s.stretch;
                glaciers->diffusion = s.diffusion;
                glaciers->pitch = s.pitch;
                glaciers->width = s.width;
                glaciers->windowSamples = s.windowSamples;

                for (int b = 0; b < 6; ++b)
                {
                    // The first three blocks are recorded, and the rest play from the frozen ring.
                    glaciers->frozen = b >= 3;
                    auto block = makeNoise (channels, blockSize, 4.0f, b);
                    processGlaciers (*glaciers, block);
                    ASSERT_TRUE (allFinite (block));
                    for (const auto& voice : glaciers->voices)
                    {
                        ASSERT_GE (voice.readPosition, 0.0);
                        ASSERT_LT (voice.readPosition, (double) glaciers->ringLength);
                    }
                }
            }
}

TEST (GlaciersKernel, ProcessorWritesTheWindowInSamplesInBothSlots)
{
    struct Case
    {
        double sampleRate;
        float windowMs;
        int windowSamples;
    };

    // The window is ms × rate / 1000: 50 ms at 44.1 kHz gives 2205 samples, and 2000 ms gives
    // 88200.
    for (const auto& c : {Case{44100.0, 50.0f, 2205}, Case{48000.0, 500.0f, 24000}, Case{44100.0, 2000.0f, 88200}})
    {
        QuorvaleFXProcessor processor;
        selectAlgorithms (processor, 5, 5);
        setParameters (processor, {{"gl_window", c.windowMs},
                                   {"gl_window_b", c.windowMs},
                                   {"gl_stretch", 0.5f},
                                   {"gl_diffusion", 0.3f},
                                   {"gl_pitch", 7.0f},
                                   {"width", 0.6f}});
        processor.prepareToPlay (c.sampleRate, 512);

        const auto output = render (processor, makeNoise (2, 8192, 0.3f), 512);
        EXPECT_TRUE (allFinite (output));

        for (auto* glaciers : {&processor.slotEngines[0].glaciers, &processor.slotEngines[1].glaciers})
        {
            EXPECT_EQ (glaciers->windowSamples, c.windowSamples) << c.windowMs << " ms at " << c.sampleRate;
            EXPECT_FLOAT_EQ (glaciers->windowMs, c.windowMs);
            for (const auto& voice : glaciers->voices)
                EXPECT_LE (voice.age, c.windowSamples);
        }

        const auto& a = processor.slotEngines[0].glaciers;
        EXPECT_FLOAT_EQ (a.stretch, 0.5f);
        EXPECT_FLOAT_EQ (a.diffusion, 0.3f);
        EXPECT_FLOAT_EQ (a.pitch, 7.0f);
        EXPECT_FLOAT_EQ (a.width, 0.6f);
        // Voice 0 started at age 0 and has not reached the end of its window.
        if (c.windowSamples > 8192)
        {
            EXPECT_NEAR (a.voices[0].readPosition, 8192 * 0.5 * std::pow (2.0, 7.0 / 12.0), 1.0e-3);
        }
    }
}
