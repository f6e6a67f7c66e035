/*
 * Drives the effect processor block by block through a small fixture that prepares it, runs a
 * buffer through processBlock and returns the processed copy. After each block the tests read the
 * atomics the processor exposes: MIDI freeze holds, pending slice selection, peaks, limiter state
 * and the clear request. The fixture's MIDI buffer persists between calls, so a test queues events
 * before a block and relies on the processor to consume them. Some cases are tables walked in
 * order, and each row starts from the state the rows before it left. The last tests call
 * OutputFilters and advanceOscillationTime directly, without a processor.
 */
#include "TestSupport.h"
#include "engine/OscillationDetector.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace
{
class BlockProcessing : public ::testing::Test
{
protected:
    // Sets the rate and block size before prepareToPlay so both agree; tests call it again partway
    // through to see what a second prepare keeps or resets.
    void prepare (double rate = 48000.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // Takes the buffer by value and returns the processed copy, so the caller's input is
    // untouched; the fixture's MIDI buffer goes along with whatever the test has queued.
    juce::AudioBuffer<float> process (juce::AudioBuffer<float> buffer)
    {
        processor.processBlock (buffer, midi);
        return buffer;
    }

    // Every sample of every channel is set to value; zero channels or zero samples give an empty
    // buffer.
    static juce::AudioBuffer<float> constant (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
        return buffer;
    }

    // One processor per test, so holds, ramps and filter state carry across every block a test
    // runs.
    QuorvaleFXProcessor processor;
    juce::MidiBuffer midi;
};
} // namespace

// Only equal mono or equal stereo layouts on one input and one output bus pass; mismatched,
// disabled and multichannel sets are rejected.
TEST_F (BlockProcessing, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::quadraphonic(), Set::quadraphonic(), false},
        {Set::create5point1(), Set::create5point1(), false},
    };

    for (const auto& c : cases)
    {
        // Each case builds a fresh layout with exactly one input bus and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (BlockProcessing, PrepareSizesTheDryBufferAndKeepsMidiHolds)
{
    // The dry copy is checked at a block of 8 and again at 512, and the hold count is read in
    // between, to show that prepare does not release it.
    prepare (44100.0, 8);
    EXPECT_EQ (processor.dryBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 16);

    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    // Note 30 at a non-zero velocity counts as one freeze hold.
    midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    ASSERT_EQ (processor.midiFreezeHolds.load(), 1);

    prepare (44100.0, 512);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 512);
    EXPECT_EQ (processor.midiFreezeHolds.load(), 1);

    // A block longer than prepared grows the dry copy instead of overrunning it.
    setParameter (processor, "on", 0.0f);
    // With on switched off, a 2048-sample block, four times the prepared 512, must still reach its
    // last sample intact.
    const auto out = process (constant (2, 2048, 0.25f));
    EXPECT_GE (processor.dryBuffer.getNumSamples(), 2048);
    EXPECT_FLOAT_EQ (out.getSample (1, 2047), 0.25f);
}

TEST_F (BlockProcessing, MidiNotesHoldTheFreezeAndSelectSlices)
{
    prepare();
    struct Step
    {
        std::vector<juce::MidiMessage> messages;
        int holdsAfter;
    };
    // Rows run in order. A note-on adds a hold even when the same pitch is already held on another
    // channel. Note-offs and velocity-zero note-ons each remove one and stop at zero. Notes 0 and
    // 35 both hold, notes 36 and 127 add none, and controllers 123 and 120 drop every hold.
    const Step steps[] = {
        {{juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90)}, 1},
        {{juce::MidiMessage::noteOn (5, 30, (juce::uint8) 90)}, 2},
        {{juce::MidiMessage::noteOff (1, 30)}, 1},
        {{juce::MidiMessage::noteOn (1, 12, (juce::uint8) 0)}, 0}, // velocity 0 is a note-off
        {{juce::MidiMessage::noteOff (1, 12)}, 0},                 // never below zero
        {{juce::MidiMessage::noteOn (1, 0, (juce::uint8) 1), juce::MidiMessage::noteOn (1, 35, (juce::uint8) 1)}, 2},
        {{juce::MidiMessage::noteOn (1, 36, (juce::uint8) 1), juce::MidiMessage::noteOn (1, 127, (juce::uint8) 1)}, 2},
        {{juce::MidiMessage::controllerEvent (9, 123, 0)}, 0},
        {{juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1)}, 1},
        {{juce::MidiMessage::controllerEvent (16, 120, 0)}, 0},
        {{juce::MidiMessage::controllerEvent (1, 121, 0)}, 0},
    };

    for (size_t s = 0; s < std::size (steps); ++s)
    {
        for (const auto& message : steps[s].messages)
            midi.addEvent (message, 0);
        // Silent 64-sample blocks are enough, since only the MIDI handling is checked.
        process (constant (2, 64, 0.0f));
        EXPECT_EQ (processor.midiFreezeHolds.load(), steps[s].holdsAfter) << "step " << s;
        EXPECT_TRUE (midi.isEmpty()) << "no MIDI leaves the plug-in";
        EXPECT_EQ (processor.pendingMidiSelect.load(), -1) << "selections never outlive their block";
    }
}

TEST_F (BlockProcessing, EmptyBlocksTouchNothing)
{
    prepare();
    // A first non-silent block sets a peak for the empty blocks to leave alone.
    process (constant (2, 256, 0.5f));
    const auto peak = processor.peakLeft.load();
    // The clear request is raised so the test can see that empty blocks do not consume it.
    processor.clearRequested = true;

    // Both shapes of empty block, zero samples on two channels and 256 samples on no channels,
    // must leave the queued note, the hold count, the peak and the clear request as they were.
    for (auto [channels, samples] : {std::pair{2, 0}, std::pair{0, 256}})
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        midi.addEvent (juce::MidiMessage::noteOn (1, 20, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        EXPECT_FALSE (midi.isEmpty());
        EXPECT_EQ (processor.midiFreezeHolds.load(), 0);
        EXPECT_EQ (processor.peakLeft.load(), peak);
        EXPECT_TRUE (processor.clearRequested.load());
        // The note stays in the buffer, so it is cleared by hand before the next shape.
        midi.clear();
    }
}

TEST_F (BlockProcessing, GainsRampFromUnityOverTwentyMilliseconds)
{
    // +6 dB input gain with mix at zero, so the output is the input scaled by the ramping gain.
    setParameter (processor, "in_gain", 6.0f);
    setParameter (processor, "mix", 0.0f);
    prepare (48000.0, 2048);

    const auto out = process (constant (2, 2048, 0.1f));
    // 0.1 × 10^(6/20), about 0.1995.
    const auto target = 0.1f * std::pow (10.0f, 6.0f / 20.0f);

    // At 48000 Hz, 20 ms is 960 samples, and the ramp moves 1/960 of the way each sample. Sample 0
    // already carries one step, sample 480 carries 481 steps, and sample 959 reaches the target.
    EXPECT_NEAR (out.getSample (0, 0), 0.1f + (target - 0.1f) / 960.0f, 1.0e-6f) << "first step of the ramp";
    EXPECT_NEAR (out.getSample (0, 480), 0.1f + (target - 0.1f) * 481.0f / 960.0f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (1, 959), target, 1.0e-6f);
    // Past the ramp the gain holds at the target for the rest of the block.
    EXPECT_NEAR (out.getSample (1, 2047), target, 1.0e-6f);

    // A second prepare starts again from unity.
    prepare (48000.0, 2048);
    EXPECT_NEAR (process (constant (2, 2048, 0.1f)).getSample (0, 0), 0.1f + (target - 0.1f) / 960.0f, 1.0e-6f);
}

TEST_F (BlockProcessing, LimiterShapesPeaksAndSilencesNonFiniteSamples)
{
    struct Case
    {
        float in, out;
        bool engaged;
    };
    // Each row is one four-sample block of constant input on both channels, and the last sample is
    // checked. 0.5 passes unchanged and leaves the limiter off. Larger magnitudes come out shaped
    // and flag the limiter, and negative input keeps its sign.
    const Case cases[] = {
        {0.5f, 0.5f, false},
        {0.8f, 0.7867082f, true},
        {1.0f, 0.9045171f, true},
        {2.0f, 0.9659767f, true},
        {10.0f, 0.96605086f, true},
        {-1.0f, -0.9045171f, true},
        // Non-finite input is silenced where the block enters, before the
        // limiter sees it.
        {std::numeric_limits<float>::infinity(), 0.0f, false},
        {std::nanf (""), 0.0f, false},
        {-std::numeric_limits<float>::infinity(), 0.0f, false},
    };

    setParameter (processor, "mix", 0.0f);
    prepare (48000.0, 4);
    for (const auto& c : cases)
    {
        const auto out = process (constant (2, 4, c.in));
        EXPECT_NEAR (out.getSample (0, 3), c.out, 2.0e-7f) << c.in;
        EXPECT_NEAR (out.getSample (1, 3), c.out, 2.0e-7f) << c.in;
        EXPECT_EQ (processor.limiterEngaged.load(), c.engaged) << c.in;
        // The left meter reports the output's magnitude, which is zero for silenced non-finite
        // input.
        EXPECT_FLOAT_EQ (processor.peakLeft.load(), std::abs (c.out));
    }

    // The largest finite sample, which the output gain would raise past the
    // float range, is held within the input bound as it enters: it stays
    // finite all the way, and the limiter holds it at its ceiling.
    setParameter (processor, "on", 0.0f);
    setParameter (processor, "out_gain", 24.0f);
    prepare (48000.0, 4);
    // With +24 dB output gain, the largest finite float comes out at the same level as the input
    // of 10 above.
    const auto out = process (constant (2, 4, std::numeric_limits<float>::max()));
    EXPECT_NEAR (out.getSample (0, 3), 0.96605086f, 2.0e-7f);
    EXPECT_NEAR (out.getSample (1, 3), 0.96605086f, 2.0e-7f);
    EXPECT_TRUE (processor.limiterEngaged.load());
}

TEST_F (BlockProcessing, MonoBlocksProcessOneChannelAndMirrorThePeak)
{
    setParameter (processor, "out_gain", -6.0f);
    setParameter (processor, "lpf", 2000.0f);
    prepare (48000.0, 4096);
    process (constant (1, 4096, 0.0f)); // lets the output ramp settle

    // Noise on a single channel, with the lowpass at 2000 Hz; the block must stay one channel wide
    // and finite.
    const auto out = process (makeNoise (1, 4096, 0.5f));
    EXPECT_EQ (out.getNumChannels(), 1);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (processor.peakLeft.load(), 0.0f);
    // With no right channel, the right meter is given exactly the left value.
    EXPECT_EQ (processor.peakRight.load(), processor.peakLeft.load());
}

TEST_F (BlockProcessing, MixWetOnlyAndOnChooseWhatIsHeard)
{
    // The lowpass makes the wet path distinguishable from the dry copy while
    // the slots pass audio through (REELS at speed 1, no wow, flutter or
    // saturation, full width, is transparent).
    setParameter (processor, "lpf", 500.0f);
    selectAlgorithms (processor, 4);
    for (auto [id, value] : {std::pair{"rl_wow", 0.0f}, {"rl_flutter", 0.0f}, {"rl_sat", 0.0f}, {"width", 1.0f}})
        setParameter (processor, id, value);

    const auto input = makeNoise (2, 4096, 0.3f);
    // Each run builds a fresh processor that carries a copy of the shared parameter state, so no
    // filter or ramp state passes between runs; only mix, wet_only and on differ.
    const auto runWith = [&] (float mix, bool wetOnly, bool on)
    {
        QuorvaleFXProcessor fresh;
        fresh.apvts.replaceState (processor.apvts.copyState());
        setParameter (fresh, "mix", mix);
        setParameter (fresh, "wet_only", wetOnly ? 1.0f : 0.0f);
        setParameter (fresh, "on", on ? 1.0f : 0.0f);
        fresh.prepareToPlay (48000.0, 4096);
        auto buffer = input;
        juce::MidiBuffer none;
        fresh.processBlock (buffer, none);
        return buffer;
    };

    // dry is mix 0, wet is mix 1 and half is 0.5. wetOnly sets wet_only with a mix of 0.2, which
    // must make no difference. off switches on off while keeping full-wet settings.
    const auto dry = runWith (0.0f, false, true);
    const auto wet = runWith (1.0f, false, true);
    const auto half = runWith (0.5f, false, true);
    const auto wetOnly = runWith (0.2f, true, true);
    const auto off = runWith (1.0f, true, false);

    double wetDifference = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 4096; ++i)
        {
            const auto x = input.getSample (c, i);
            EXPECT_EQ (dry.getSample (c, i), x);
            EXPECT_EQ (off.getSample (c, i), x) << "with on off the filters are skipped and only gains apply";
            // wet_only overrides mix: the result equals the full-wet run exactly.
            EXPECT_EQ (wetOnly.getSample (c, i), wet.getSample (c, i));
            // Half mix is a straight linear blend of input and wet.
            EXPECT_NEAR (half.getSample (c, i), 0.5f * x + 0.5f * wet.getSample (c, i), 1.0e-6f);
            wetDifference += std::abs (wet.getSample (c, i) - x);
        }
    }
    // 8192 is 2 channels × 4096 samples, so this is the mean absolute change per sample made by
    // the wet path.
    EXPECT_GT (wetDifference / 8192.0, 0.05) << "the lowpass must have changed the wet path";
}

TEST_F (BlockProcessing, ClearRequestsAreHonouredOnceAndEmptyTheFilters)
{
    setParameter (processor, "mix", 1.0f);
    setParameter (processor, "lpf", 300.0f);
    selectAlgorithms (processor, 4);
    prepare (48000.0, 256);

    // Sends an impulse of 0.7 on the block's last sample and optionally raises a clear. It then
    // returns the first sample of the next silent block, where only the filters' ringing can show.
    const auto tailAfter = [this] (bool clear)
    {
        process (makeImpulse (2, 256, 255, 0.7f));
        processor.clearRequested = clear;
        const auto out = process (constant (2, 256, 0.0f));
        return std::abs (out.getSample (0, 0));
    };

    EXPECT_GT (tailAfter (false), 1.0e-4f) << "the lowpass rings on after an impulse";
    EXPECT_EQ (tailAfter (true), 0.0f) << "a clear empties the filter state before the block";
    // The flag drops once the clear has been applied.
    EXPECT_FALSE (processor.clearRequested.load());
}

TEST (OutputFilters, RunOnlyAwayFromTheRangeEnds)
{
    struct Case
    {
        float hpf, lpf;
        bool highpass, lowpass;
    };
    // 20 Hz and 20000 Hz are the range ends. 21 Hz and 19500 Hz still count as the ends, while
    // 21.5 Hz and 19499 Hz switch the filters on. Out-of-range values behave like the ends, and a
    // highpass set above the lowpass still runs both.
    const Case cases[] = {{20.0f, 20000.0f, false, false},
                          {21.0f, 19500.0f, false, false},
                          {21.5f, 19499.0f, true, true},
                          {5.0f, 99999.0f, false, false},
                          {9000.0f, 10.0f, true, true}};

    OutputFilters filters;
    // These filters are prepared at 44100 Hz, not the processor tests' 48000 Hz.
    filters.prepare (44100.0);
    for (const auto& c : cases)
    {
        filters.update (c.hpf, c.lpf, 0.707f);
        EXPECT_EQ (filters.highpassActive, c.highpass) << c.hpf;
        EXPECT_EQ (filters.lowpassActive, c.lowpass) << c.lpf;
    }
}

TEST (OutputFilters, RemakeOnlyTheCoefficientsWhoseSettingsChanged)
{
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;
    // JUCE's ArrayCoefficients give six values (b0, b1, b2, a0, a1, a2). The stored raw form is
    // five values divided by a0, with a0 dropped, so the helper normalises the same way before
    // comparing.
    const auto expectCoefficients = [] (const OutputFilters::Filter& filter, const std::array<float, 6>& made)
    {
        const auto* raw = filter.coefficients->getRawCoefficients();
        const float normalised[] = {made[0] / made[3], made[1] / made[3], made[2] / made[3], made[4] / made[3],
                                    made[5] / made[3]};
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ (raw[i], normalised[i]) << "coefficient " << i;
    };

    OutputFilters filters;
    filters.prepare (48000.0);
    // After prepare, both channels of a filter point at one shared coefficient object.
    const auto* highpassObject = filters.highpass[0].coefficients.get();
    EXPECT_EQ (filters.highpass[1].coefficients.get(), highpassObject);
    // prepare records the range ends as the last settings.
    EXPECT_EQ (filters.lastHpf, 20.0f);
    EXPECT_EQ (filters.lastLpf, 20000.0f);

    // Only the highpass cutoff changes, so the lowpass must keep its coefficients for 20000 Hz at
    // 0.707.
    filters.update (300.0f, 20000.0f, 0.707f);
    expectCoefficients (filters.highpass[1], Array::makeHighPass (48000.0, 300.0f, 0.707f));
    expectCoefficients (filters.lowpass[0], Array::makeLowPass (48000.0, 20000.0f, 0.707f));

    // A new resonance remakes both filters, even though the highpass cutoff is unchanged.
    filters.update (300.0f, 8000.0f, 1.2f);
    expectCoefficients (filters.highpass[0], Array::makeHighPass (48000.0, 300.0f, 1.2f));
    expectCoefficients (filters.lowpass[1], Array::makeLowPass (48000.0, 8000.0f, 1.2f));
    EXPECT_EQ (filters.lastReso, 1.2f);

    // Values are clamped before they are compared and stored.
    filters.update (1.0f, 50000.0f, 3.0f);
    // 1 Hz, 50000 Hz and 3 are stored as 20 Hz, 20000 Hz and 1.5.
    EXPECT_EQ (filters.lastHpf, 20.0f);
    EXPECT_EQ (filters.lastLpf, 20000.0f);
    EXPECT_EQ (filters.lastReso, 1.5f);

    // Coefficients are rewritten in place: both channels keep sharing them.
    EXPECT_EQ (filters.highpass[0].coefficients.get(), highpassObject);
    EXPECT_EQ (filters.highpass[1].coefficients.get(), highpassObject);
}

TEST (OscillationDetectorTiming, WarnsAfterOneSecondAndClearsFourTimesFaster)
{
    constexpr double rate = 48000.0;
    double seconds = 0.0;

    // Blocks of 512 samples: the 94th block takes the time past one second.
    int blocks = 1;
    // Each call adds one 512-sample block at 48000 Hz. 93 blocks are 47616 samples, under a
    // second, and the 94th brings the total to 48128. The cap of 1000 ends the loop if no warning
    // ever comes.
    while (!advanceOscillationTime (seconds, 0.001f, 0.5f, 512, rate) && blocks < 1000)
        ++blocks;
    EXPECT_EQ (blocks, 94);

    // After 1.2 s of oscillation, 40 ms of normal audio keep the lamp lit and
    // 60 ms put it out.
    seconds = 1.2;
    // At four times the rate, 40 ms (1920 samples) takes 0.16 s off 1.2 s and leaves 1.04 s, still
    // past one second. 20 ms more (960 samples) takes 0.08 s and leaves 0.96 s.
    EXPECT_TRUE (advanceOscillationTime (seconds, 0.2f, 0.5f, 1920, rate));
    EXPECT_FALSE (advanceOscillationTime (seconds, 0.001f, 0.2f, 960, rate));

    // A second of silence in 480-sample steps drains the time, which must stop at exactly zero.
    for (int i = 0; i < 100; ++i)
        advanceOscillationTime (seconds, 0.0f, 0.0f, 480, rate);
    EXPECT_EQ (seconds, 0.0);
}

TEST_F (BlockProcessing, TempoFallsBackTo120WhenTheHostGivesNone)
{
    // A quarter note synced echo shows the tempo the block used.
    setParameter (processor, "time_sync", 5.0f); // "1/4"
    struct Case
    {
        const char* what;
        // An empty outer value means no play head at all; a play head holding an empty inner value
        // reports no tempo.
        std::optional<std::optional<double>> playHead;
        float delaySamples;
    };
    // At 44100 Hz a quarter note at the 120 bpm fallback lasts 0.5 s, or 22050 samples. At 90 bpm
    // it lasts 60/90 s, or 29400 samples.
    const Case cases[] = {
        {"no play head", std::nullopt, 22050.0f},
        {"a play head without a tempo", std::optional<double>{}, 22050.0f},
        {"90 bpm", std::optional<double>{90.0}, 29400.0f},
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<TempoPlayHead> playHead;
        if (c.playHead)
            playHead = std::make_unique<TempoPlayHead> (*c.playHead);
        processor.setPlayHead (playHead.get());
        prepare (44100.0, 256);
        process (constant (2, 256, 0.0f));
        // The echo delay in slot 0 reveals the tempo used for that block.
        EXPECT_FLOAT_EQ (processor.slotEngines[0].rpls.delaySamples, c.delaySamples) << c.what;
        // The play head is detached before the unique_ptr that owns it goes out of scope.
        processor.setPlayHead (nullptr);
    }
}

TEST_F (BlockProcessing, TheLastSelectingNoteOfABlockWinsAndVelocityZeroSelectsNothing)
{
    selectAlgorithms (processor, 3);
    setParameter (processor, "bc_slices", 32.0f);
    prepare (44100.0, 512);
    process (constant (2, 512, 0.1f)); // the first tick happens at once

    // Three note-ons in one block at offsets 0, 10 and 20. Note 60 has velocity zero, so the
    // expected slice 14 comes from note 50, the last note that selects.
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0), 20);
    process (constant (2, 512, 0.1f));

    EXPECT_EQ (processor.slotEngines[0].barcode.slice, 14);
    // The visualizer shows the same slice as the engine after the block.
    EXPECT_EQ (processor.slotEngines[0].barcode.visualizer.currentSlice.load(), 14);
}
