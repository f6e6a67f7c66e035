/*
 * Tests the slicer kernel, which records input into a ring divided into eight slices and loops a
 * player inside the current slice at a pitch-dependent speed. Ticks arrive at rate per second, and
 * at each one the jump and reverse probabilities decide, from the state's random generator,
 * whether to change slice or direction. A MIDI selection stored in the atomic midiSlice is
 * consumed on the next block. fillRingWithIndexes writes each ring index as its own sample and
 * freezes the ring, so playedIndex can read the player's position straight from the output. The
 * tests cover looping, MIDI selection, tick timing, reverse and pitch playback, bypass, freeze,
 * the display, extreme settings and routing through the processor.
 */
#include "engine/kernels/SlicerKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace kernel_testing;

namespace
{
// A fixed seed makes the random jumps and reversals repeat from run to run.
constexpr juce::int64 seed = 5;

// A prepared cutter that stays in its slice, untransposed and centred.
std::unique_ptr<SlicerState> makeSlicer (double sampleRate = 44100.0)
{
    auto state = std::make_unique<SlicerState>();
    prepareSlicer (*state, sampleRate, 512);
    state->random.setSeed (seed);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    state->rate = 8.0f;
    state->jumpProbability = 0.0f;
    state->reverseProbability = 0.0f;
    state->pitch = 0.0f;
    state->width = 0.0f;
    return state;
}

juce::AudioBuffer<float> run (SlicerState& state, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    return runInBlocks (processSlicer, state, input, blockSize);
}

// Left holds the ring index, right its negative; then the ring is frozen, so
// the output tells where the player read.
void fillRingWithIndexes (SlicerState& state)
{
    // Left holds i and right holds −i, so a correct pan shows up as right = −left.
    for (int i = 0; i < state.ringLength; ++i)
    {
        state.ring.setSample (0, i, (float) i);
        state.ring.setSample (1, i, (float) -i);
    }
    // Freezing keeps the kernel from writing the (silent) input over the index values.
    state.frozen = true;
}

// The ring index played at a sample, for a centred player.
double playedIndex (const juce::AudioBuffer<float>& output, int sample)
{
    // Dividing out the centred pan gain turns the left sample back into the ring index that was
    // read.
    return output.getSample (0, sample) / centreGain;
}

// Single samples; the samples at which a tick came (its countdown grew).
std::vector<int> tickSamples (SlicerState& state, int numSamples)
{
    // Runs one sample at a time. The countdown falls each sample and is reloaded at a tick, so a
    // rise marks the tick's sample.
    std::vector<int> ticks;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto before = state.tickCountdown;
        run (state, silence (1));
        if (state.tickCountdown > before)
            ticks.push_back (i);
    }
    return ticks;
}

} // namespace

TEST (SlicerKernel, PlayerLoopsInsideAnEighthOfTheRing)
{
    struct Case
    {
        double sampleRate;
        int ringLength;
        int sliceLength;
    };

    // The ring holds 4 s: 176400 / 8 = 22050 samples per slice at 44.1 kHz, and 24000 at 48 kHz.
    for (const auto& c : {Case{44100.0, 176400, 22050}, Case{48000.0, 192000, 24000}})
    {
        SCOPED_TRACE (c.sampleRate);
        auto slicer = makeSlicer (c.sampleRate);
        EXPECT_EQ (slicer->ringLength, c.ringLength);
        fillRingWithIndexes (*slicer);
        slicer->midiSlice.store (3);

        // Two full slice lengths plus 10 samples, so the loop wraps twice.
        const auto output = run (*slicer, silence (2 * c.sliceLength + 10));
        for (int n = 0; n < output.getNumSamples(); n += 9)
            ASSERT_NEAR (playedIndex (output, n), 3 * c.sliceLength + n % c.sliceLength, 0.05) << "sample " << n;
        // The last sample of slice 3, followed by a wrap to its first.
        EXPECT_NEAR (playedIndex (output, c.sliceLength - 1), 4 * c.sliceLength - 1, 0.05);
        EXPECT_NEAR (playedIndex (output, c.sliceLength), 3 * c.sliceLength, 0.05);
    }
}

TEST (SlicerKernel, MidiSelectionStartsTheSliceForwardAndCentred)
{
    struct Case
    {
        int selection;
        int slice;
    };

    // Selections are taken modulo 8: 13 selects slice 5 and 31 selects slice 7.
    for (const auto& c : {Case{0, 0}, Case{13, 5}, Case{31, 7}})
    {
        SCOPED_TRACE (c.selection);
        auto slicer = makeSlicer();
        fillRingWithIndexes (*slicer);
        // Set a slice, direction and pan that differ from the selection's result, to show that it
        // overrides them.
        slicer->slice = 2;
        slicer->reverse = true;
        slicer->playPan = 0.1f;
        run (*slicer, silence (100));

        slicer->midiSlice.store (c.selection);
        const auto output = run (*slicer, silence (100));

        // The selection is consumed and reset to −1.
        EXPECT_EQ (slicer->midiSlice.load(), -1);
        EXPECT_EQ (slicer->slice, c.slice);
        EXPECT_FALSE (slicer->reverse);
        // A selection recentres the pan.
        EXPECT_EQ (slicer->playPan, 0.5f);
        EXPECT_EQ (slicer->visualizer.currentSlice.load(), c.slice);
        EXPECT_EQ (slicer->visualizer.numSlices.load(), 8);
        for (int n = 0; n < 100; ++n)
        {
            ASSERT_NEAR (playedIndex (output, n), c.slice * 22050 + n, 0.05);
            // The left and right gains are equal because the ring holds i and −i.
            ASSERT_EQ (output.getSample (1, n), -output.getSample (0, n)); // equal gains
        }
    }
}

TEST (SlicerKernel, MidiSelectionWhileOffIsDiscarded)
{
    auto slicer = makeSlicer();
    slicer->on = false;
    slicer->midiSlice.store (6);
    const auto input = makeNoise (2, 512, 0.3f);
    // While off, the block passes through unchanged and the pending selection is still cleared.
    EXPECT_TRUE (buffersEqual (run (*slicer, input), input));
    EXPECT_EQ (slicer->midiSlice.load(), -1);
    EXPECT_EQ (slicer->slice, 0);
    // −1 on the display means no slice is shown while off.
    EXPECT_EQ (slicer->visualizer.currentSlice.load(), -1);

    slicer->on = true;
    run (*slicer, silence (64));
    // The discarded selection does not come back once the slicer is switched on.
    EXPECT_EQ (slicer->slice, 0);
    EXPECT_EQ (slicer->visualizer.currentSlice.load(), 0);
}

TEST (SlicerKernel, JumpProbabilityDecidesAtEveryTick)
{
    for (const auto jump : {0.0f, 1.0f})
    {
        SCOPED_TRACE (jump);
        auto slicer = makeSlicer();
        fillRingWithIndexes (*slicer);
        // 32 ticks a second over 88200 samples, two seconds at 44.1 kHz.
        slicer->rate = 32.0f;
        slicer->jumpProbability = jump;
        slicer->midiSlice.store (4);

        std::set<int> slices;
        int ticks = 0;
        for (int i = 0; i < 88200; ++i)
        {
            const auto countdown = slicer->tickCountdown;
            const auto output = run (*slicer, silence (1));
            slices.insert (slicer->slice);

            if (juce::exactlyEqual (jump, 0.0f))
            {
                // With no jumps, the player reads slice 4 continuously across ticks, wrapping
                // every 22050 samples.
                ASSERT_NEAR (playedIndex (output, 0), 4 * 22050 + i % 22050, 0.05) << "sample " << i;
            }

            if (slicer->tickCountdown > countdown)
            {
                ++ticks;
                // A jump plays the new slice from its first sample.
                if (jump > 0.0f)
                {
                    ASSERT_NEAR (playedIndex (output, 0), slicer->slice * 22050, 0.05) << "sample " << i;
                }
            }
        }

        EXPECT_GE (ticks, 64); // 32 a second for two seconds
        if (jump > 0.0f)
            EXPECT_EQ (slices.size(), 8u);
        else
            EXPECT_EQ (slices, std::set<int> ({4}));
    }
}

TEST (SlicerKernel, BackwardSlicesWrapInsideTheirSlice)
{
    auto slicer = makeSlicer();
    fillRingWithIndexes (*slicer);
    slicer->rate = 0.5f; // one tick at the start, the next in two seconds
    // Probability 1 makes the first tick pick a slice and play it backwards.
    slicer->jumpProbability = 1.0f;
    slicer->reverseProbability = 1.0f;

    const auto output = run (*slicer, silence (2 * 22050 + 100));
    const auto start = slicer->slice * 22050;
    EXPECT_TRUE (slicer->reverse);
    // From the slice's last sample down to its first, then its last again.
    for (int n = 0; n < output.getNumSamples(); ++n)
        ASSERT_NEAR (playedIndex (output, n), start + 22049 - n % 22050, 0.05) << "sample " << n;
}

TEST (SlicerKernel, OctaveUpCrossesASliceInAQuarterSecond)
{
    auto slicer = makeSlicer();
    fillRingWithIndexes (*slicer);
    // +12 semitones doubles the read speed, so the 22050-sample slice passes in 11025 output
    // samples.
    slicer->pitch = 12.0f;
    slicer->midiSlice.store (2);

    const auto output = run (*slicer, silence (11025 + 10));
    // At double speed, sample 11024 reads offset 22048; the next sample wraps to the slice start,
    // and the one after reads offset 2.
    EXPECT_NEAR (playedIndex (output, 11024), 2 * 22050 + 22048, 0.05);
    EXPECT_NEAR (playedIndex (output, 11025), 2 * 22050, 0.05);
    EXPECT_NEAR (playedIndex (output, 11026), 2 * 22050 + 2, 0.05);
}

TEST (SlicerKernel, TicksComeAtTheRateButNeverUnder64SamplesApart)
{
    struct Case
    {
        float rate;
        double interval;
    };

    // 44100 / 441 gives 100 samples. 44100 / 32 gives 1378.125, so intervals mix 1378 and 1379
    // samples. 1e6 would give 0.0441 samples, which is held at the 64-sample minimum.
    for (const auto& c : {Case{441.0f, 100.0}, Case{32.0f, 1378.125}, Case{1.0e6f, 64.0}})
    {
        SCOPED_TRACE (c.rate);
        auto slicer = makeSlicer();
        slicer->rate = c.rate;
        slicer->jumpProbability = 1.0f;
        const auto ticks = tickSamples (*slicer, 100000);
        // Even the slowest case, 32 ticks a second, gives about 72 ticks in 100000 samples.
        ASSERT_GE (ticks.size(), 50u);
        // The first interval is one sample short: the countdown starts at 0.
        for (size_t i = 2; i < ticks.size(); ++i)
            ASSERT_NEAR (ticks[i] - ticks[i - 1], c.interval, 1.0) << "tick " << i;
        // The mean interval, from the second tick on, must match the exact value to within 0.05.
        EXPECT_NEAR ((double) (ticks.back() - ticks[1]) / (double) (ticks.size() - 2), c.interval, 0.05);
    }
}

TEST (SlicerKernel, OffKeepsRecordingButStandsStill)
{
    auto slicer = makeSlicer();
    slicer->jumpProbability = 0.7f;
    run (*slicer, silence (3000));
    const auto countdown = slicer->tickCountdown;
    const auto position = slicer->playPosition;
    const auto slice = slicer->slice;
    // An unchanged seed shows that no random draws were made while off.
    const auto randomSeed = slicer->random.getSeed();
    const auto writeIndex = slicer->writeIndex;

    slicer->on = false;
    const auto input = makeNoise (2, 2000, 0.3f);
    EXPECT_TRUE (buffersEqual (run (*slicer, input), input));
    EXPECT_EQ (slicer->tickCountdown, countdown);
    EXPECT_EQ (slicer->playPosition, position);
    EXPECT_EQ (slicer->slice, slice);
    EXPECT_EQ (slicer->random.getSeed(), randomSeed);
    // Recording goes on while off, one ring sample per input sample.
    EXPECT_EQ (slicer->writeIndex, writeIndex + 2000);
    EXPECT_EQ (slicer->visualizer.currentSlice.load(), -1);
    for (int i = 0; i < 2000; i += 31)
        ASSERT_EQ (slicer->ring.getSample (0, writeIndex + i), input.getSample (0, i));
}

TEST (SlicerKernel, FreezeStopsRecordingWhileThePlayerGoesOn)
{
    auto slicer = makeSlicer();
    // A full ring length of noise fills every slot before the freeze.
    run (*slicer, makeNoise (2, slicer->ringLength, 0.3f));
    const auto ringBefore = slicer->ring;
    const auto writeIndex = slicer->writeIndex;
    const auto position = slicer->playPosition;

    slicer->frozen = true;
    const auto output = run (*slicer, makeNoise (2, 5000, 0.3f, 2));
    // Frozen: the ring stays bitwise equal and the write index does not move.
    EXPECT_TRUE (buffersEqual (slicer->ring, ringBefore));
    EXPECT_EQ (slicer->writeIndex, writeIndex);
    EXPECT_NE (slicer->playPosition, position);
    // The player keeps reading the recorded noise, so the output is not silent.
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f);
}

TEST (SlicerKernel, DisplayShowsThePeaksOfTheRecording)
{
    // At 8 kHz the ring is 32000 samples, so 3000 extra samples wrap the write index round to
    // 3000.
    auto slicer = makeSlicer (8000.0);
    const auto length = slicer->ringLength + 3000; // wraps around the ring
    const auto input = makeNoise (2, length, 0.5f);
    run (*slicer, input, 1000);

    // The display's bins must match the helper's peaks for the recording as it now sits in the
    // ring.
    expectSameBins (slicer->visualizer, *binsOfRecording (input, length, slicer->ringLength));
    EXPECT_FLOAT_EQ (slicer->visualizer.writePosition.load(), 3000.0f / (float) slicer->ringLength);
    // markers[0] shows the play position as a fraction of the ring.
    EXPECT_FLOAT_EQ (slicer->visualizer.markers[0].load(), (float) (slicer->playPosition / slicer->ringLength));
}

TEST (SlicerKernel, SurvivesExtremeSettingsBlockSizesAndChannelCounts)
{
    struct Setting
    {
        float rate, jump, reverse, pitch, blend, width;
    };

    const Setting settings[]{{32.0f, 1.0f, 1.0f, 12.0f, 1.0f, 1.0f},
                             {1.0e6f, 1.0f, 0.5f, -12.0f, 0.0f, 0.0f},
                             {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}};

    for (const auto& setting : settings)
        for (const auto channels : {1, 2, 3})
            for (const auto blockSize : {1, 7, 64, 4096})
            {
                SCOPED_TRACE (juce::String (channels) + " channels, blocks of " + juce::String (blockSize));
                // 22050 Hz keeps the ring, and so each run, short.
                auto slicer = makeSlicer (22050.0);
                slicer->rate = setting.rate;
                slicer->jumpProbability = setting.jump;
                slicer->reverseProbability = setting.reverse;
                slicer->pitch = setting.pitch;
                slicer->blend = setting.blend;
                slicer->width = setting.width;

                auto input = makeStressInput (channels, blockSize);

                // Selection 31 is slice 7, the last one.
                slicer->midiSlice.store (31);
                auto output = run (*slicer, input, blockSize);
                slicer->frozen = true;
                resetSlicer (*slicer); // the player restarts outside its slice
                // The first pass's output is fed back in as the next input.
                output = run (*slicer, output, blockSize);

                // The helper checks that every sample is finite and that a third channel comes out
                // silent.
                expectFiniteWithSilentThirdChannel (output, channels);
            }
}

TEST (SlicerKernel, MidiNotesReachEitherSlotThroughTheProcessor)
{
    QuorvaleFXProcessor processor;
    // Algorithm 10 is the slicer in both slots (index 10 maps to the slicer in SlotEngineTest).
    // Jump is off in both; slot B also gets rate 3, reverse 0.6 and pitch +4.
    selectAlgorithms (processor, 10, 10);
    setParameters (
        processor,
        {{"sl_jump", 0.0f}, {"sl_jump_b", 0.0f}, {"sl_rate_b", 3.0f}, {"sl_reverse_b", 0.6f}, {"sl_pitch_b", 4.0f}});
    processor.prepareToPlay (44100.0, 512);

    juce::MidiBuffer midi;
    auto block = makeNoise (2, 512, 0.2f);
    // A first block without MIDI, so the selection arrives in a running engine.
    processor.processBlock (block, midi);

    // Note 49 on channel 3 at sample 100: 49 − 36 = 13, which is slice 5 modulo 8.
    midi.addEvent (juce::MidiMessage::noteOn (3, 36 + 13, (juce::uint8) 90), 100);
    processor.processBlock (block, midi);

    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto& slicer = processor.slotEngines[slot].slicer;
        EXPECT_EQ (slicer.slice, 5);
        EXPECT_EQ (slicer.visualizer.currentSlice.load(), 5);
        const auto ratio = slot == 0 ? 1.0 : std::pow (2.0, 4.0 / 12.0);
        // The slice start plus a full 512-sample block at the slot's pitch ratio (2^(4/12) for B).
        // The selection therefore counts from the block's start, even though the note comes at
        // sample 100.
        EXPECT_NEAR (slicer.playPosition, 5.0 * 22050.0 + 512.0 * ratio, 1.0e-6);
    }

    const auto& b = processor.slotEngines[1].slicer;
    // Slot B's own parameters reached its slicer state.
    EXPECT_FLOAT_EQ (b.rate, 3.0f);
    EXPECT_FLOAT_EQ (b.reverseProbability, 0.6f);
    EXPECT_FLOAT_EQ (b.pitch, 4.0f);
}
