/*
 * Tests the Barcode kernel through a state made by makeBarcode, whose seed makes the draws
 * repeatable. Each test drives processBarcode, calls startSlice directly, or sets midiSlice and
 * tickCountdown to force an event. The tests check that the slice length is ringLength / slices
 * and that the play length follows the transposition within limits. They also check that a tick
 * comes at most every 64 samples, that each tick draws against the probability, that MIDI
 * selections wrap modulo the slice count, and that window, pan and gain shape the output. The last
 * test covers routing through the processor to both slots.
 */
#include "engine/kernels/BarcodeKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace kernel_testing;

namespace
{
// A juce::Random given the same seed replays the kernel's draw sequence in the tests below.
constexpr juce::int64 seed = 7;

std::unique_ptr<BarcodeState> makeBarcode (double sampleRate = 44100.0)
{
    auto state = std::make_unique<BarcodeState>();
    prepareBarcode (*state, sampleRate, 512);
    state->random.setSeed (seed);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    // Eight slices at 44100 Hz make each slice 352800 / 8 = 44100 samples.
    state->slices = 8;
    state->rate = 4.0f;
    state->probability = 0.85f;
    state->pitchVariance = 0.0f;
    state->width = 0.5f;
    state->scale = 0;
    return state;
}

// Records a constant pair through the whole ring, then freezes it.
void fillRing (BarcodeState& state, float left, float right)
{
    // A constant across the whole ring makes every read return the left and right values, whatever
    // the position.
    juce::AudioBuffer<float> block (2, state.ringLength);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), left, state.ringLength);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), right, state.ringLength);
    recordThenFreeze (processBarcode, state, block);
}

juce::int64 seedWhoseFirstDraw (const std::function<bool (float)>& accept)
{
    // Seeds are tried from 1 upward until the first nextFloat of a fresh generator satisfies
    // accept, which steers the first draw startSlice makes.
    for (juce::int64 s = 1;; ++s)
        if (accept (juce::Random (s).nextFloat()))
            return s;
}
} // namespace

TEST (BarcodeKernel, SliceLengthAndPlayLengthFollowSlicesAndTransposition)
{
    struct Case
    {
        double sampleRate;
        int slices;
        int octave; // -1, 0 or +1: the transposition the first draw lands on
        int sliceLength;
        int playLength;
    };

    // The play length is sliceLength / increment clamped to [64, 44100]. With 2 slices, 176400 is
    // capped to 44100 even an octave down. At 200 Hz a 50-sample slice rises to 64 even an octave
    // up, where it would be 25.
    const Case cases[] = {
        {44100.0, 32, 0, 11025, 11025}, {44100.0, 32, 1, 11025, 5512},   {44100.0, 32, -1, 11025, 22050},
        {44100.0, 2, 0, 176400, 44100}, {44100.0, 2, -1, 176400, 44100}, {200.0, 32, 0, 50, 64},
        {200.0, 32, 1, 50, 64},
    };

    for (const auto& c : cases)
    {
        auto barcode = makeBarcode (c.sampleRate);
        barcode->slices = c.slices;

        // With "Oct+5th" a draw near either end of a 12 semitone spread snaps
        // to a whole octave.
        if (c.octave != 0)
        {
            barcode->pitchVariance = 12.0f;
            barcode->scale = 4;
            // A first draw above 0.9 or below 0.1 lands near +12 or −12, which scale 4 snaps to a
            // whole octave.
            barcode->random.setSeed (seedWhoseFirstDraw ([&] (float r) { return c.octave > 0 ? r > 0.9f : r < 0.1f; }));
        }

        // Starting slice 1 puts the play position at 1 × sliceLength, with age 0 before any sample
        // is processed.
        startSlice (*barcode, 1);

        EXPECT_EQ (barcode->slice, 1);
        EXPECT_DOUBLE_EQ (barcode->playPosition, (double) c.sliceLength) << c.slices << " slices";
        EXPECT_DOUBLE_EQ (barcode->playIncrement, std::pow (2.0, c.octave)) << c.slices << " slices";
        EXPECT_EQ (barcode->playLength, c.playLength) << c.slices << " slices, octave " << c.octave;
        EXPECT_EQ (barcode->playAge, 0);
    }
}

TEST (BarcodeKernel, EveryTickDrawsAndStartsASliceByTheProbability)
{
    for (const auto probability : {1.0f, 0.0f})
    {
        auto barcode = makeBarcode();
        fillRing (*barcode, 0.5f, 0.5f);
        barcode->probability = probability;
        // 44100 / 42 = 1050 samples between ticks.
        barcode->rate = 42.0f; // a tick every 1050 samples

        juce::Random expected (seed);
        auto silent = true;

        for (int i = 0; i < 6000; ++i)
        {
            const auto out = runSilence (processBarcode, *barcode, 1);
            silent = silent && juce::exactlyEqual (out.getSample (0, 0), 0.0f) &&
                     juce::exactlyEqual (out.getSample (1, 0), 0.0f);

            // The prepared countdown ticks on the first sample, then every 1050.
            if (i != 0 && (i + 1) % 1050 != 0)
                continue;

            // The reference mirrors each tick: one float compared with the probability, then, on a
            // start, a slice index below 8 and two more floats.
            const auto r = expected.nextFloat();
            if (probability >= r)
            {
                const auto k = expected.nextInt (8);
                expected.nextFloat();
                expected.nextFloat();
                ASSERT_EQ (barcode->slice, k) << "tick at " << i;
                ASSERT_EQ (barcode->playAge, 1) << "tick at " << i;
            }
            else
            {
                // A tick that doesn't start a slice leaves the play length at zero from prepare.
                ASSERT_EQ (barcode->playLength, 0) << "tick at " << i;
            }
        }

        // No draw more or less than the ticks asked for.
        EXPECT_EQ (barcode->random.nextInt(), expected.nextInt()) << "probability " << probability;
        EXPECT_EQ (silent, juce::exactlyEqual (probability, 0.0f));
    }
}

TEST (BarcodeKernel, TicksComeNoCloserThan64Samples)
{
    struct Case
    {
        float rate;
        int interval;
    };

    // The interval is 44100 / rate with a floor of 64: 5000 and 44100 both give 64, while 441
    // gives 100 and 630 gives 70.
    for (const auto& c : {Case{5000.0f, 64}, Case{44100.0f, 64}, Case{441.0f, 100}, Case{630.0f, 70}})
    {
        auto barcode = makeBarcode();
        barcode->probability = 1.0f;
        barcode->rate = c.rate;

        const auto starts = sliceStarts (processBarcode, *barcode, 700);
        ASSERT_GE (starts.size(), 5u);
        EXPECT_EQ (starts[0], 0);
        // The second tick comes one sample short of the interval; after that the gaps are exact.
        EXPECT_EQ (starts[1], c.interval - 1);
        for (size_t t = 2; t < starts.size(); ++t)
            EXPECT_EQ (starts[t] - starts[t - 1], c.interval) << "rate " << c.rate;
    }
}

TEST (BarcodeKernel, MidiSelectionStartsItsSliceModuloTheCount)
{
    struct Case
    {
        int selection;
        int slices;
        int slice;
    };

    // Note 45 is selection 9: slice 1 of 8.
    for (const auto& c : {Case{9, 8, 1}, Case{31, 32, 31}, Case{31, 2, 1}, Case{0, 8, 0}, Case{16, 16, 0}})
    {
        auto barcode = makeBarcode();
        barcode->slices = c.slices;
        // A countdown of 1e9 keeps any tick out, so only the MIDI selection can start a slice.
        barcode->tickCountdown = 1.0e9;
        barcode->midiSlice = c.selection;

        runSilence (processBarcode, *barcode, 100);

        const auto sliceLength = barcode->ringLength / c.slices;
        EXPECT_EQ (barcode->midiSlice.load(), -1);
        EXPECT_EQ (barcode->slice, c.slice) << "selection " << c.selection;
        // For 8 slices and slice 1, this is 44100 + 100 = 44200 after 100 samples at increment 1.
        EXPECT_DOUBLE_EQ (barcode->playPosition, (double) (c.slice * sliceLength + 100));
        EXPECT_EQ (barcode->playAge, 100);
        // The countdown still falls by one per sample while a MIDI slice plays.
        EXPECT_DOUBLE_EQ (barcode->tickCountdown, 1.0e9 - 100.0);
        EXPECT_EQ (barcode->visualizer.currentSlice.load(), c.slice);
        EXPECT_EQ (barcode->visualizer.numSlices.load(), c.slices);
        EXPECT_FLOAT_EQ (barcode->visualizer.markers[0].load(), (float) (barcode->playPosition / barcode->ringLength));
        // Only the first marker is used; the second stays at −1.
        EXPECT_EQ (barcode->visualizer.markers[1].load(), -1.0f);
    }
}

TEST (BarcodeKernel, SelectionArrivingWhileOffIsLost)
{
    auto barcode = makeBarcode();
    fillRing (*barcode, 0.5f, 0.5f);
    barcode->on = false;
    barcode->midiSlice = 9;
    const auto input = makeNoise (2, 256, 0.3f);
    auto block = input;
    processBarcode (*barcode, block);

    EXPECT_EQ (barcode->midiSlice.load(), -1);
    EXPECT_EQ (block.getSample (1, 100), input.getSample (1, 100));
    // A countdown still at zero shows it didn't advance while off.
    EXPECT_DOUBLE_EQ (barcode->tickCountdown, 0.0);

    barcode->on = true;
    // With no tick coming, silence over 512 samples proves the lost selection never started a
    // slice.
    barcode->tickCountdown = 1.0e9;
    const auto out = runSilence (processBarcode, *barcode, 512);
    EXPECT_EQ (barcode->playLength, 0);
    EXPECT_EQ (barcode->slice, 0);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (barcode->visualizer.currentSlice.load(), -1);
    EXPECT_EQ (barcode->visualizer.markers[0].load(), -1.0f);
}

TEST (BarcodeKernel, WindowPanAndGainShapeThePlayedSlice)
{
    auto barcode = makeBarcode();
    fillRing (*barcode, 0.5f, 0.25f);
    // Width 0 gives a pan of 0.5, so each channel gets cos(π/4) times 1.4, about 0.99.
    barcode->width = 0.0f; // centre pan: both gains cos (pi / 4)
    barcode->tickCountdown = 1.0e9;
    // Slice 2 of 8 plays for 44100 samples, its whole slice length.
    barcode->midiSlice = 2;

    const auto out = runSilence (processBarcode, *barcode, 44200);
    const auto gain = std::cos (juce::MathConstants<double>::pi / 4.0) * 1.4;

    for (const auto age : {0, 1, 11025, 22050, 30000, 44099})
    {
        // The window is sin² of π × age / 44100, so age 22050 gets full gain and age 0 gets none.
        const auto s = std::sin (juce::MathConstants<double>::pi * age / 44100.0);
        EXPECT_NEAR (out.getSample (0, age), gain * s * s * 0.5, 1.0e-5) << "age " << age;
        EXPECT_NEAR (out.getSample (1, age), gain * s * s * 0.25, 1.0e-5) << "age " << age;
    }

    // After its play length the player is silent until a tick or a note.
    EXPECT_EQ (out.getMagnitude (44100, 100), 0.0f);
    EXPECT_EQ (barcode->visualizer.currentSlice.load(), -1);
}

TEST (BarcodeKernel, RandomPitchSnapsToTheScaleAndPanSpreadsWithWidth)
{
    // Degrees are indexed by scale: 0 has none, 1 is major, 2 minor, 3 pentatonic and 4 octave and
    // fifth.
    const std::set<int> degrees[] = {{}, {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 4, 7, 9}, {0, 7}};

    for (const auto scale : {0, 1, 2, 3, 4})
        for (const auto width : {0.0f, 0.5f, 1.0f})
        {
            auto barcode = makeBarcode();
            barcode->pitchVariance = 12.0f;
            barcode->scale = scale;
            barcode->width = width;
            auto anyFractional = false;

            for (int n = 0; n < 200; ++n)
            {
                startSlice (*barcode, n % 8);
                const auto semitones = 12.0 * std::log2 (barcode->playIncrement);
                ASSERT_LE (std::abs (semitones), 12.0 + 1.0e-9);
                // Pan stays within 0.5 ± 0.5 × width, so width 0 always centres it.
                ASSERT_GE (barcode->playPan, 0.5f - 0.5f * width);
                ASSERT_LE (barcode->playPan, 0.5f + 0.5f * width);

                const auto whole = std::round (semitones);
                anyFractional = anyFractional || std::abs (semitones - whole) > 1.0e-6;
                if (scale > 0)
                {
                    ASSERT_NEAR (semitones, whole, 1.0e-9) << "scale " << scale;
                    // Adding 12 before the second modulo maps negative semitones onto 0 to 11.
                    ASSERT_EQ (degrees[scale].count (((int) whole % 12 + 12) % 12), 1u)
                        << "scale " << scale << " semitones " << whole;
                }
            }

            // Over 200 draws, unsnapped pitch must produce a fraction at least once, and every
            // scale must produce none.
            EXPECT_EQ (anyFractional, scale == 0);
        }
}

TEST (BarcodeKernel, ExtremeSettingsAnyBlockSizeAndMonoStayFiniteAndInTheRing)
{
    struct Settings
    {
        int slices;
        float rate, probability, pitchVariance, width;
        int scale;
        double sampleRate;
    };

    const Settings cases[] = {
        {2, 0.5f, 1.0f, 12.0f, 1.0f, 4, 44100.0},    {32, 20.0f, 1.0f, 12.0f, 1.0f, 0, 48000.0},
        {32, 1.0e6f, 1.0f, 12.0f, 0.0f, 1, 8.0},     {2, 1.0e6f, 0.5f, 0.0f, 1.0f, 3, 100.0},
        {32, 20.0f, 0.0f, 12.0f, 1.0f, 2, 192000.0},
    };

    for (const auto& s : cases)
        for (const auto channels : {1, 2})
            for (const auto blockSize : {0, 1, 7, 512, 5000})
            {
                auto barcode = makeBarcode (s.sampleRate);
                barcode->slices = s.slices;
                barcode->rate = s.rate;
                barcode->probability = s.probability;
                barcode->pitchVariance = s.pitchVariance;
                barcode->width = s.width;
                barcode->scale = s.scale;

                for (int b = 0; b < 6; ++b)
                {
                    barcode->midiSlice = 31;
                    // The first three blocks record and the last three play from the frozen ring.
                    barcode->frozen = b >= 3;
                    // Noise at amplitude 4 pushes well past full scale.
                    auto block = makeNoise (channels, blockSize, 4.0f, b);
                    processBarcode (*barcode, block);
                    ASSERT_TRUE (allFinite (block));
                    // The marker must stay within the ring even at 8 Hz, where slices are tiny.
                    ASSERT_LE (barcode->visualizer.markers[0].load(), 1.0f);
                    ASSERT_LT (barcode->visualizer.currentSlice.load(), s.slices);
                }
            }
}

TEST (BarcodeKernel, ProcessorPassesNotesToBothSlotsAndDropsThemWhileOff)
{
    QuorvaleFXProcessor processor;
    selectAlgorithms (processor, 3, 3);
    // Slot b gets only bc_slices_b here, so the rest of slot b's state is checked only for the
    // shared behaviour.
    setParameters (processor, {{"bc_slices", 8.0f},
                               {"bc_slices_b", 8.0f},
                               {"bc_rate", 3.0f},
                               {"bc_prob", 0.6f},
                               {"bc_pitchvar", 5.0f},
                               {"scale", 2.0f},
                               {"width", 0.3f}});
    processor.prepareToPlay (44100.0, 512);

    // The first block ticks at once; the note comes in the next.
    auto block = makeNoise (2, 512, 0.3f, 1);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    block = makeNoise (2, 512, 0.3f, 2);
    // Note 45 is selection 9, which is slice 1 of 8.
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
    processor.processBlock (block, midi);
    EXPECT_TRUE (allFinite (block));

    for (auto* barcode : {&processor.slotEngines[0].barcode, &processor.slotEngines[1].barcode})
    {
        EXPECT_EQ (barcode->slice, 1);
        // The note sits at offset 0, so the slice has played through the whole 512-sample block.
        EXPECT_EQ (barcode->playAge, 512);
        EXPECT_EQ (barcode->visualizer.currentSlice.load(), 1);
        EXPECT_EQ (barcode->midiSlice.load(), -1);
    }

    const auto& a = processor.slotEngines[0].barcode;
    EXPECT_EQ (a.slices, 8);
    EXPECT_FLOAT_EQ (a.rate, 3.0f);
    EXPECT_FLOAT_EQ (a.probability, 0.6f);
    EXPECT_FLOAT_EQ (a.pitchVariance, 5.0f);
    EXPECT_EQ (a.scale, 2);
    EXPECT_FLOAT_EQ (a.width, 0.3f);

    // Turning on off makes the processor drop the next note.
    setParameter (processor, "on", 0.0f);
    block = makeNoise (2, 512, 0.3f, 3);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 46, (juce::uint8) 100), 0);
    processor.processBlock (block, midi);

    EXPECT_EQ (a.midiSlice.load(), -1);
    // An unchanged slice and age show that while off the slot neither took the note nor advanced.
    EXPECT_EQ (a.slice, 1);
    EXPECT_EQ (a.playAge, 512);
}
