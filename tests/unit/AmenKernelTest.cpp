/*
 * Tests the Amen kernel by building a prepared state with makeAmen, whose fixed seed makes every
 * random draw repeatable. Each test then either drives processAmen through blocks of audio or
 * calls startSlice directly. It checks the tick countdown, the slice start, the play position,
 * increment, length and age, and the visualizer atomics. Some tests freeze a ramp in the ring so
 * that each output sample shows where the slice reads. The last test goes through
 * QuorvaleFXProcessor, so MIDI notes and parameters must reach both slot engines.
 */
#include "engine/kernels/AmenKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace kernel_testing;

namespace
{
// A fixed seed lets tests build a juce::Random reference that reproduces the kernel's draws
// exactly.
constexpr juce::int64 seed = 11;

// A prepared mangler with plain slices: forward, untransposed, centred.
std::unique_ptr<AmenState> makeAmen (double sampleRate = 44100.0)
{
    // prepareAmen gets a maximum block of 512, which is why run's default block size is also 512.
    auto state = std::make_unique<AmenState>();
    prepareAmen (*state, sampleRate, 512);
    // Seeding after prepareAmen means the draws start from this seed whatever prepare left in the
    // generator.
    state->random.setSeed (seed);
    state->on = true;
    state->frozen = false;
    // With blend at 1, tests that feed silence see only the ring's playback, so an output sample
    // is ring value times window times centreGain.
    state->blend = 1.0f;
    // At 44100 Hz a rate of 4 ticks every 11025 samples, as the first test's case shows.
    state->rate = 4.0f;
    state->reverseProbability = 0.0f;
    state->retrigger = 0.0f;
    state->pitchVariance = 0.0f;
    state->width = 0.0f;
    state->scale = 0;
    return state;
}

juce::AudioBuffer<float> run (AmenState& state, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    // Output comes back as a new buffer, so callers can keep feeding the same input buffer.
    return runInBlocks (processAmen, state, input, blockSize);
}

// Left holds the ring index / ring length, right its negative; then frozen.
void fillRingWithRamp (AmenState& state)
{
    // Sample i holds i / ringLength, so output divided by centreGain and the window gives the read
    // position. For example, 0.25 means a quarter of the way round the ring.
    for (int i = 0; i < state.ringLength; ++i)
    {
        state.ring.setSample (0, i, (float) i / (float) state.ringLength);
        state.ring.setSample (1, i, -(float) i / (float) state.ringLength);
    }
    // Frozen keeps later silent input from overwriting the ramp.
    state.frozen = true;
}

} // namespace

// The tick interval is sampleRate / rate: 44100 / 4 = 11025 and 44100 / 0.5 = 88200. The play
// length is 11025 in the first case and 22050 in the second.
TEST (AmenKernel, TicksAndSlicesFollowTheRate)
{
    struct Case
    {
        float rate;
        int tickInterval;
        int playLength;
    };

    for (const auto& c : {Case{4.0f, 11025, 11025}, Case{0.5f, 88200, 22050}})
    {
        SCOPED_TRACE (c.rate);
        auto amen = makeAmen();
        amen->rate = c.rate;
        // A constant 0.5 in the frozen ring makes the window the only thing shaping the output.
        for (int i = 0; i < amen->ringLength; ++i)
            amen->ring.setSample (0, i, 0.5f);
        amen->frozen = true;

        // Running 2 × interval + 10 samples gives exactly three ticks. At rate 4 they land on 0,
        // 11024 and 22049, so the last gap is the full 11025.
        const auto starts = sliceStarts (processAmen, *amen, 2 * c.tickInterval + 10);
        ASSERT_EQ (starts.size(), 3u);
        EXPECT_EQ (starts[0], 0); // the first processed sample ticks
        EXPECT_EQ (starts[2] - starts[1], c.tickInterval);
        EXPECT_EQ (amen->playLength, c.playLength);

        // The window rises from zero to full in the slice's middle and ends
        // after the play length.
        auto replay = makeAmen();
        replay->rate = c.rate;
        for (int i = 0; i < replay->ringLength; ++i)
            replay->ring.setSample (0, i, 0.5f);
        replay->frozen = true;
        // Up to the second tick, which comes one sample early after prepare.
        const auto length = c.tickInterval - 1;
        const auto output = run (*replay, silence (length));
        EXPECT_EQ (output.getSample (0, 0), 0.0f);
        // The window peaks at half the play length, for example sample 5512 at rate 4, so the
        // output is the ring's 0.5 times centreGain.
        EXPECT_NEAR (output.getSample (0, c.playLength / 2), 0.5f * centreGain, 1.0e-4f);
        EXPECT_GT (output.getSample (0, c.playLength - 2), 0.0f);
        // This branch runs only at rate 0.5, where 88199 samples outlast the 22050-sample play
        // length; at rate 4 the 11024 samples end inside the slice.
        if (length > c.playLength)
        {
            EXPECT_EQ (output.getMagnitude (0, c.playLength, length - c.playLength), 0.0f);
            // A finished slice leaves nothing to show.
            EXPECT_EQ (replay->visualizer.currentSlice.load(), -1);
            EXPECT_EQ (replay->visualizer.markers[0].load(), -1.0f);
        }
    }
}

TEST (AmenKernel, TranspositionSnapsToTheScaleAndShortensThePlay)
{
    auto amen = makeAmen();
    // A variance of 12 allows transpositions up to an octave either way, and scale 1 snaps them to
    // major degrees.
    amen->pitchVariance = 12.0f;
    amen->scale = 1; // Major
    const std::set<int> major{0, 2, 4, 5, 7, 9, 11};
    std::set<int> seen;

    for (int i = 0; i < 300; ++i)
    {
        // Calling startSlice directly makes a fresh draw each time without processing any audio.
        startSlice (*amen, 1000.0);
        // Semitones are recovered from the increment's ratio: an increment of 2 gives +12 and 0.5
        // gives −12.
        const auto semitones = 12.0 * std::log2 (std::abs (amen->playIncrement));
        const auto rounded = (int) std::lround (semitones);
        ASSERT_NEAR (semitones, rounded, 1.0e-9);
        ASSERT_LE (std::abs (rounded), 12);
        // Adding 24 keeps the modulo non-negative down to −12, for example −1 becomes 23 % 12 =
        // 11.
        ASSERT_EQ (major.count ((rounded + 24) % 12), 1u) << rounded;
        seen.insert (rounded);

        // The play length is 11025 / |increment| clamped to [64, 22050]. An octave up gives 5512,
        // and an octave down gives exactly 22050, the ceiling.
        const auto expectedLength = juce::jlimit (64, 22050, (int) (11025.0 / std::abs (amen->playIncrement)));
        ASSERT_EQ (amen->playLength, expectedLength) << rounded;
    }

    // Both ends of the range turn up: an octave down plays the full half second.
    EXPECT_EQ (seen.count (-12), 1u);
    EXPECT_EQ (seen.count (12), 1u);
}

TEST (AmenKernel, MidiSelectionStartsOneOf32Slices)
{
    // Selection 37 wraps to slice 37 % 32 = 5, so selections are taken modulo 32.
    for (const auto selection : {0, 5, 31, 37})
    {
        SCOPED_TRACE (selection);
        auto amen = makeAmen();
        // Rate 0.5 ticks only every 88200 samples, so no tick disturbs the checked 1512 samples.
        amen->rate = 0.5f;
        fillRingWithRamp (*amen);
        // Sample 0 ticks, so by 1000 a slice is already playing and the selection must replace it.
        run (*amen, silence (1000)); // past the first tick

        amen->midiSlice.store (selection);
        const auto output = run (*amen, silence (512));
        const auto k = selection % 32;
        // The slice start is k / 32 of the ring, for example k = 5 of 352800 gives 55125.
        const auto start = k * amen->ringLength / 32.0;

        // Reading the selection resets it to −1, so a note is applied once.
        EXPECT_EQ (amen->midiSlice.load(), -1);
        EXPECT_DOUBLE_EQ (amen->sliceStart, start);
        // 512 samples at increment 1 after the start show the selection took effect on the block's
        // first sample.
        EXPECT_DOUBLE_EQ (amen->playPosition, start + 512.0);
        EXPECT_EQ (amen->visualizer.currentSlice.load(), k);
        EXPECT_EQ (amen->visualizer.numSlices.load(), 32);
        EXPECT_NEAR (amen->visualizer.markers[0].load(), (start + 512.0) / amen->ringLength, 1.0e-6);

        // The played ramp shows where the slice reads.
        const auto window = std::pow (std::sin (3.1415927f * 300.0f / (float) amen->playLength), 2.0f);
        EXPECT_NEAR (output.getSample (0, 300), centreGain * window * (float) ((start + 300.0) / amen->ringLength),
                     1.0e-5f);
    }
}

TEST (AmenKernel, MidiSelectionWhileOffIsDiscarded)
{
    auto amen = makeAmen();
    run (*amen, silence (1000));
    const auto startBefore = amen->sliceStart;

    amen->on = false;
    amen->midiSlice.store (9);
    const auto input = makeNoise (2, 512, 0.3f);
    // While off, the output must equal the input sample for sample.
    EXPECT_TRUE (buffersEqual (run (*amen, input), input));
    // The selection is still taken while off and simply dropped.
    EXPECT_EQ (amen->midiSlice.load(), -1);
    EXPECT_EQ (amen->sliceStart, startBefore);

    amen->on = true;
    // The 64 samples stay well before the next tick at 11024, so an unchanged start proves the
    // dropped note never comes back.
    run (*amen, silence (64));
    EXPECT_EQ (amen->sliceStart, startBefore);
}

TEST (AmenKernel, ReverseProbabilityOnePlaysEverySliceBackwards)
{
    // The last start sits 100 samples before the ring's end at 44100 Hz, so its reversed start
    // wraps.
    for (const auto start : {0.0, 1000.0, 352800.0 - 100.0})
    {
        SCOPED_TRACE (start);
        auto amen = makeAmen();
        amen->reverseProbability = 1.0f;
        startSlice (*amen, start);
        EXPECT_EQ (amen->playIncrement, -1.0);
        // A reversed slice begins at its end: start + 11025 modulo the ring length, for example
        // 352700 + 11025 − 352800 = 10925.
        EXPECT_DOUBLE_EQ (amen->playPosition, std::fmod (start + 11025.0, 352800.0));
        EXPECT_DOUBLE_EQ (amen->sliceStart, start);
    }

    // Through ticks at random places: each slice starts at its end, going down.
    auto amen = makeAmen();
    amen->reverseProbability = 1.0f;
    fillRingWithRamp (*amen);
    int checked = 0;
    // 33000 samples take in the ticks at 0, 11024 and 22049 but not the next at 33074.
    for (int i = 0; i < 33000; ++i) // ticks at 0, 11024 and 22049
    {
        const auto output = run (*amen, silence (1));
        // Age 1 is the sample just after a tick, when the position has already stepped once
        // downward.
        if (amen->playAge == 1)
        {
            ++checked;
            EXPECT_DOUBLE_EQ (amen->playPosition, std::fmod (amen->sliceStart + 11025.0, 352800.0) - 1.0);
        }
        if (amen->playAge == 101)
        {
            // Ten samples on, the ramp read is ten steps lower.
            const auto read = output.getSample (0, 0);
            const auto window = std::pow (std::sin (3.1415927f * 100.0f / 11025.0f), 2.0f);
            const auto position = std::fmod (amen->sliceStart + 11025.0, 352800.0) - 100.0;
            EXPECT_NEAR (read, centreGain * window * (float) (position / 352800.0), 1.0e-5f);
        }
    }
    EXPECT_EQ (checked, 3);
}

TEST (AmenKernel, RetriggerZeroNeverRestartsButStillDraws)
{
    auto amen = makeAmen();
    amen->retrigger = 0.0f;

    // The first tick comes at sample 0, the next at sample 11024.
    std::vector<int> restarts;
    // A restart shows up as an age that fails to grow from one sample to the next.
    auto previousAge = 0;
    // The loop covers samples 0 to 11023, stopping just before the second tick.
    for (int i = 0; i < 11024; ++i)
    {
        run (*amen, silence (1));
        if (amen->playAge <= previousAge)
            restarts.push_back (i);
        previousAge = amen->playAge;
    }
    EXPECT_TRUE (restarts.empty());

    // Four draws for the tick's start, then one per sample from the slice's
    // middle on: ages 5512 to 11023.
    juce::Random reference (seed);
    // Ages 5512 to 11023 count 11023 − 5512 + 1 = 5512 draws; a match on the next value proves no
    // extra or missing draw.
    for (int i = 0; i < 4 + 5512; ++i)
        reference.nextInt();
    EXPECT_EQ (amen->random.nextInt(), reference.nextInt());
}

TEST (AmenKernel, RetriggerRestartsTheSliceFromItsStart)
{
    auto amen = makeAmen();
    amen->retrigger = 1.0f;
    // Rate 0.5 leaves the 44100-sample run with only the tick at sample 0, so every later age 1 is
    // a retrigger.
    amen->rate = 0.5f;
    int restarts = 0;
    for (int i = 0; i < 44100; ++i)
    {
        const auto ageBefore = amen->playAge;
        run (*amen, silence (1));
        // i > 0 skips the tick at the first sample, which also gives age 1.
        if (i > 0 && amen->playAge == 1)
        {
            ++restarts;
            // A 5 % chance per sample from the middle on comes soon after it.
            EXPECT_GE (ageBefore, amen->playLength / 2);
            EXPECT_LT (ageBefore, amen->playLength / 2 + 300);
            // After one sample the restarted slice reads one past its start, so it starts again at
            // the slice start rather than at a new place.
            EXPECT_DOUBLE_EQ (amen->playPosition, amen->sliceStart + 1.0);
        }
    }
    // Each restart plays to the middle again before the next can come.
    EXPECT_EQ (restarts, 3);
}

TEST (AmenKernel, OffKeepsRecordingButPlaysNothing)
{
    auto amen = makeAmen();
    // 700 samples leave the write index far enough from the ring's end that 2000 more never wrap.
    run (*amen, silence (700));
    const auto countdown = amen->tickCountdown;
    const auto position = amen->playPosition;
    const auto randomSeed = amen->random.getSeed();
    const auto writeIndex = amen->writeIndex;

    amen->on = false;
    const auto input = makeNoise (2, 2000, 0.3f);
    EXPECT_TRUE (buffersEqual (run (*amen, input), input));

    EXPECT_EQ (amen->tickCountdown, countdown);
    EXPECT_EQ (amen->playPosition, position);
    // An unchanged seed shows that no random draw happens while off.
    EXPECT_EQ (amen->random.getSeed(), randomSeed);
    EXPECT_EQ (amen->writeIndex, writeIndex + 2000);
    // A stride of 37 samples the recorded block sparsely but across all of it.
    for (int i = 0; i < 2000; i += 37)
    {
        ASSERT_EQ (amen->ring.getSample (0, writeIndex + i), input.getSample (0, i));
        ASSERT_EQ (amen->ring.getSample (1, writeIndex + i), input.getSample (1, i));
    }
}

TEST (AmenKernel, FreezeStopsRecordingWhileSlicesGoOn)
{
    auto amen = makeAmen();
    // One full ring length of noise gives the frozen slices something audible to play.
    run (*amen, makeNoise (2, amen->ringLength, 0.3f));
    const auto ringBefore = amen->ring;
    const auto writeIndex = amen->writeIndex;

    amen->frozen = true;
    // A different noise seed, 3, would show in the ring if recording had not stopped.
    const auto output = run (*amen, makeNoise (2, 30000, 0.3f, 3));
    EXPECT_TRUE (buffersEqual (amen->ring, ringBefore));
    EXPECT_EQ (amen->writeIndex, writeIndex);
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.0f);
}

TEST (AmenKernel, DisplayShowsThePeaksOfTheRecording)
{
    // 8000 Hz keeps the ring small enough to wrap cheaply.
    auto amen = makeAmen (8000.0);
    // Recording 5000 past the ring length means the display must reflect overwritten bins.
    const auto length = amen->ringLength + 5000; // wraps around the ring
    const auto input = makeNoise (2, length, 0.5f);
    // Blocks of 333 don't divide the length, so the display must span block edges.
    run (*amen, input, 333);

    expectSameBins (amen->visualizer, *binsOfRecording (input, length, amen->ringLength));
    // After the wrap the write position is 5000 / ringLength of the way round.
    EXPECT_FLOAT_EQ (amen->visualizer.writePosition.load(), 5000.0f / (float) amen->ringLength);
}

TEST (AmenKernel, SurvivesExtremeSettingsBlockSizesAndChannelCounts)
{
    struct Setting
    {
        float rate, reverse, retrigger, pitchVariance, blend, width;
        int scale;
    };

    // The settings include a rate of 100000, far above the others, along with full retrigger,
    // reverse and variance.
    const Setting settings[]{{0.5f, 1.0f, 1.0f, 24.0f, 1.0f, 1.0f, 4},
                             {20.0f, 0.0f, 1.0f, 24.0f, 0.0f, 0.0f, 0},
                             {100000.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 3}};

    for (const auto& setting : settings)
        for (const auto channels : {1, 2, 3})
            for (const auto blockSize : {1, 7, 64, 4096})
            {
                SCOPED_TRACE (juce::String (channels) + " channels, blocks of " + juce::String (blockSize));
                auto amen = makeAmen (22050.0);
                amen->rate = setting.rate;
                amen->reverseProbability = setting.reverse;
                amen->retrigger = setting.retrigger;
                amen->pitchVariance = setting.pitchVariance;
                amen->blend = setting.blend;
                amen->width = setting.width;
                amen->scale = setting.scale;

                auto input = makeStressInput (channels, blockSize);

                // Selection 31 goes in while recording, and 17 after freezing, with the first
                // output fed back in.
                amen->midiSlice.store (31);
                auto output = run (*amen, input, blockSize);
                amen->frozen = true;
                amen->midiSlice.store (17);
                output = run (*amen, output, blockSize);

                expectFiniteWithSilentThirdChannel (output, channels);
            }
}

TEST (AmenKernel, MidiNotesReachEitherSlotThroughTheProcessor)
{
    QuorvaleFXProcessor processor;
    selectAlgorithms (processor, 8, 8);
    // Names ending in _b set slot 1, as the checks on slot 1's fields below show; scale is shared.
    setParameters (processor, {{"am_rate", 0.5f},
                               {"am_rate_b", 0.5f},
                               {"am_reverse_b", 0.9f},
                               {"am_retrig_b", 0.0f},
                               {"am_pitchvar_b", 5.0f},
                               {"scale", 2.0f}});
    processor.prepareToPlay (44100.0, 512);

    juce::MidiBuffer midi;
    auto block = makeNoise (2, 512, 0.2f);
    // Four blocks fill part of the ring before the note arrives.
    for (int i = 0; i < 4; ++i)
        processor.processBlock (block, midi);

    // Note 36 + 5 selects slice 5 in both slots.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 5, (juce::uint8) 100), 10);
    processor.processBlock (block, midi);

    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto& amen = processor.slotEngines[slot].amen;
        EXPECT_EQ (amen.visualizer.currentSlice.load(), 5);
        EXPECT_DOUBLE_EQ (amen.sliceStart, 5.0 * amen.ringLength / 32.0);
        EXPECT_EQ (amen.midiSlice.load(), -1);
        // The shared scale parameter reaches each slot's state.
        EXPECT_EQ (amen.scale, 2);
    }

    const auto& b = processor.slotEngines[1].amen;
    EXPECT_FLOAT_EQ (b.rate, 0.5f);
    EXPECT_FLOAT_EQ (b.reverseProbability, 0.9f);
    EXPECT_FLOAT_EQ (b.retrigger, 0.0f);
    EXPECT_FLOAT_EQ (b.pitchVariance, 5.0f);
}
