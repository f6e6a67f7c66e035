/*
 * Checks how the processor turns parameters into each slot's engine record: tempo-synced echo
 * times and rates, drift offsets and their clamping, scale snapping, slot B's own ids, freeze, and
 * hostile input. Each test sets parameters, calls prepare, pins the drift voices to a constant,
 * runs a block of seeded noise, then reads the engine fields and the published modulationOffsets.
 * In each test that pins drift, pinDrift follows prepare. The attached TempoPlayHead supplies the
 * tempo, so changing playHead.bpm between blocks takes effect on the next processBlock.
 */
#include "TestSupport.h"
#include "engine/AlgorithmTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace testing_support;

namespace
{
// A processor at 44.1 kHz whose drift voices can be pinned to fixed values.
class SlotMapping : public ::testing::Test
{
protected:
    // The play head is attached before any block runs, so each processBlock reads the fixture's
    // tempo, including a nullopt bpm.
    void SetUp() override { processor.setPlayHead (&playHead); }

    void prepare() { processor.prepareToPlay (44100.0, 512); }

    // Equal start and target values with a zero phase increment hold every voice of the slot's
    // generator at voiceValue. A drift of voiceValue times the parameter's depth then becomes a
    // fixed, predictable shift: 0.5 at depth 0.06 gives the 0.03 that the free-time test expects.
    void pinDrift (int slot, float voiceValue)
    {
        auto& generator = processor.driftGenerators[slot];
        for (int i = 0; i < DriftGenerator::numVoices; ++i)
        {
            generator.startValues[i] = voiceValue;
            generator.targetValues[i] = voiceValue;
            generator.phaseIncrements[i] = 0.0;
        }
    }

    void runBlock (int channels = 2, int samples = 512)
    {
        // The post-increment gives each block different noise while keeping runs repeatable.
        auto block = makeNoise (channels, samples, 0.3f, seed++);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    // This is the normalised shift drift actually applied at that parameter position of the slot,
    // after clamping, not the shift it asked for.
    float offset (int slot, int position) const { return processor.modulationOffsets[slot][position].load(); }

    QuorvaleFXProcessor processor;
    TempoPlayHead playHead;
    juce::int64 seed = 5;
};
} // namespace

TEST_F (SlotMapping, TempoSyncSetsTheEchoTimeWithinItsRange)
{
    struct Case
    {
        int choice;
        std::optional<double> bpm;
        double expectedMs;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Expected times are note lengths at the tempo, held to 50..2000 ms. For example, 1/4 at 120
    // bpm is 500 ms, and 1/8 at the 20 bpm floor is 0.5 x 3000 = 1500 ms. Tempos that are missing,
    // zero, negative or NaN fall back as the per-case notes say.
    const Case cases[] = {
        {5, 120.0, 500.0},        // 1/4
        {5, std::nullopt, 500.0}, // no tempo from the host: 120
        {1, 60.0, 2000.0},        // 1/1 gives 4000 ms, held at the range end
        {5, 10.0, 2000.0},        // counts as 20 bpm: 3000 ms, then the range end
        {8, 0.0, 1500.0},         // 1/8 at the 20 bpm floor
        {8, -120.0, 1500.0},
        {8, nan, 1500.0},
        {14, 120.0, 62.5},                           // 1/32
        {14, 240.0, 50.0},                           // 31.25 ms, up to the range start
        {4, 90.0, 4.0 / 3.0 * 60.0 / 90.0 * 1000.0}, // 1/2T
        {11, 1.0e9, 50.0},                           // almost nothing: the range start
        {11, inf, 50.0},
    };

    for (const auto& c : cases)
    {
        playHead.bpm = c.bpm;
        setParameter (processor, "time", 1000.0f);
        setParameter (processor, "time_sync", (float) c.choice);
        setParameter (processor, "drift", 1.0f);
        prepare();
        pinDrift (0, 0.5f);
        runBlock();

        // Converts milliseconds to samples at 44.1 kHz, so 500 ms is 22050 samples. The tolerance
        // is relative to the expected value.
        const auto expectedSamples = (float) (c.expectedMs * 44100.0 * 0.001);
        EXPECT_NEAR (processor.slotEngines[0].rpls.delaySamples, expectedSamples, expectedSamples * 1.0e-6f)
            << "choice " << c.choice << " at " << c.bpm.value_or (-1.0) << " bpm";
        // The synced time takes no drift, while the other knobs still drift.
        EXPECT_EQ (offset (0, 0), 0.0f);
        // A positive offset at position 1 shows drift was active, so the zero at position 0 comes
        // from sync and not from drift being off.
        EXPECT_GT (offset (0, 1), 0.0f);
    }
}

TEST_F (SlotMapping, FreeSyncLeavesTheTimeToItsKnobAndItDrifts)
{
    setParameter (processor, "time", 1000.0f);
    setParameter (processor, "time_sync", 0.0f);
    setParameter (processor, "drift", 1.0f);
    prepare();
    pinDrift (0, 0.5f);
    runBlock();

    // 0.5 x depth 0.06 of the 50 to 2000 ms range.
    EXPECT_NEAR (processor.slotEngines[0].rpls.delaySamples, (1000.0f + 1950.0f * 0.03f) * 44.1f, 0.05f);
    // The published offset is normalised. Across the 1950 ms span it adds 58.5 ms, giving 1058.5
    // ms, about 46679.85 samples.
    EXPECT_NEAR (offset (0, 0), 0.03f, 1.0e-6f);
}

TEST_F (SlotMapping, RateSyncSetsTheRateWithinItsRange)
{
    playHead.bpm = 120.0;
    setParameter (processor, "bc_sync", 11.0f); // 1/16 at 120: 8 Hz
    setParameter (processor, "bc_slices", 12.0f);
    selectAlgorithms (processor, 3);
    prepare();
    runBlock();
    // 1/16 at 120 bpm is 0.125 s, so the rate is 8 Hz.
    EXPECT_FLOAT_EQ (processor.slotEngines[0].barcode.rate, 8.0f);
    // The slice count passes through unchanged when the rate is synced.
    EXPECT_EQ (processor.slotEngines[0].barcode.slices, 12);

    // 1/32 at 240 bpm is 32 Hz: SLICER's range end, above AMEN's.
    playHead.bpm = 240.0;
    setParameter (processor, "sl_sync", 14.0f);
    selectAlgorithms (processor, 10);
    runBlock();
    EXPECT_FLOAT_EQ (processor.slotEngines[0].slicer.rate, 32.0f);

    setParameter (processor, "am_sync", 14.0f);
    selectAlgorithms (processor, 8);
    runBlock();
    // The same 32 Hz request is held at 20 Hz, the end of AMEN's range.
    EXPECT_FLOAT_EQ (processor.slotEngines[0].amen.rate, 20.0f);

    // A huge tempo: the 1 ms floor gives 1000 Hz, held at the range end.
    playHead.bpm = 1.0e12;
    runBlock();
    EXPECT_FLOAT_EQ (processor.slotEngines[0].amen.rate, 20.0f);
}

TEST_F (SlotMapping, DriftMovesEachParameterByItsDepthWithinItsRange)
{
    setParameter (processor, "drift", 1.0f);
    prepare();

    // Every algorithm row is run in slot A. Positions past the row's numParams must publish no
    // offset.
    for (int algorithm = 0; algorithm < numAlgorithmRows; ++algorithm)
    {
        const auto& row = algorithmTable[algorithm];
        selectAlgorithms (processor, algorithm);
        pinDrift (0, 0.5f);
        runBlock();

        for (int i = 0; i < 5; ++i)
        {
            if (i >= row.numParams)
            {
                EXPECT_EQ (offset (0, i), 0.0f) << row.name << " position " << i;
                continue;
            }

            auto* parameter = processor.apvts.getParameter (row.params[i].id);
            const auto n = parameter->getValue();
            // The expected offset is the drift (0.5 x depth) added to the current normalised
            // value, capped at 1, minus that value. At n = 0.98 and depth 0.1 this gives min(1,
            // 1.03) - 0.98 = 0.02.
            const auto expected = juce::jmin (1.0f, n + 0.5f * row.params[i].driftDepth) - n;
            EXPECT_NEAR (offset (0, i), expected, 1.0e-6f) << row.params[i].id;
        }
    }
}

TEST_F (SlotMapping, DriftIsHeldInsideTheRangeAndPublishesWhatActed)
{
    selectAlgorithms (processor, 1);
    setParameter (processor, "glut_pos", 0.98f);
    setParameter (processor, "glut_size", 100.0f);
    setParameter (processor, "drift", 1.0f);
    prepare();
    pinDrift (0, 0.5f);
    runBlock();

    auto& glut = processor.slotEngines[0].glut;
    // 0.98 plus the requested 0.05 passes 1, so the position is clamped to exactly 1.
    EXPECT_EQ (glut.position, 1.0f);
    EXPECT_NEAR (offset (0, 0), 0.02f, 1.0e-6f); // not the 0.05 asked for
    // A normalised shift of 0.04 across the 490 ms span adds 19.6 ms to the grain size.
    EXPECT_NEAR (glut.grainSizeMs, 100.0f + 490.0f * 0.04f, 1.0e-3f);

    // A voice of -1 asks for -0.1 from 0.05. The position stops at 0, and the published offset is
    // the -0.05 that actually acted.
    pinDrift (0, -1.0f);
    setParameter (processor, "glut_pos", 0.05f);
    runBlock();
    EXPECT_EQ (glut.position, 0.0f);
    EXPECT_NEAR (offset (0, 0), -0.05f, 1.0e-6f);
}

// A drift amount of 0.0001 counts as off: the position stays unchanged and all five offsets stay
// zero.
TEST_F (SlotMapping, NoDriftAtOrBelowTheThreshold)
{
    selectAlgorithms (processor, 1);
    setParameter (processor, "glut_pos", 0.3f);
    setParameter (processor, "drift", 0.0001f);
    prepare();
    pinDrift (0, 1.0f);
    runBlock();

    EXPECT_FLOAT_EQ (processor.slotEngines[0].glut.position, 0.3f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (offset (0, i), 0.0f);

    // 0.0002 lies just above the threshold, so the same pinned voice now moves the position.
    setParameter (processor, "drift", 0.0002f);
    runBlock();
    EXPECT_GT (processor.slotEngines[0].glut.position, 0.3f);
    EXPECT_GT (offset (0, 0), 0.0f);
}

TEST_F (SlotMapping, ScaleSnapsOnlyPitchesAndActsOnTheDriftedValue)
{
    selectAlgorithms (processor, 1);
    setParameter (processor, "glut_pitch", 1.4f);
    setParameter (processor, "glut_jitter", 0.3f);
    setParameter (processor, "glut_pos", 0.3f);
    prepare();
    auto& glut = processor.slotEngines[0].glut;

    runBlock();
    // Chromatic leaves the pitch at 1.4 semitones, unsnapped.
    EXPECT_FLOAT_EQ (glut.pitch, 1.4f); // Chromatic

    setParameter (processor, "scale", 1.0f); // Major
    runBlock();
    // Major snaps 1.4 up to 2. Jitter and position stay exact because only pitches snap.
    EXPECT_EQ (glut.pitch, 2.0f);
    EXPECT_FLOAT_EQ (glut.jitter, 0.3f);
    EXPECT_FLOAT_EQ (glut.position, 0.3f);

    // 0.9 alone snaps to 0; drifted by 0.5 x 0.02 x 24 semitones it is 1.14,
    // which snaps to 2.
    setParameter (processor, "glut_pitch", 0.9f);
    runBlock();
    EXPECT_EQ (glut.pitch, 0.0f);
    setParameter (processor, "drift", 1.0f);
    pinDrift (0, 0.5f);
    runBlock();
    EXPECT_EQ (glut.pitch, 2.0f);

    // The pitch variation of BARCODE is not a pitch: its kernel quantises.
    setParameter (processor, "bc_pitchvar", 1.4f);
    setParameter (processor, "drift", 0.0f);
    selectAlgorithms (processor, 3);
    runBlock();
    EXPECT_FLOAT_EQ (processor.slotEngines[0].barcode.pitchVariance, 1.4f);
    // BARCODE gets the raw variance plus the scale index, so the quantising is done in its kernel.
    EXPECT_EQ (processor.slotEngines[0].barcode.scale, 1);
}

TEST_F (SlotMapping, SlotBReadsItsOwnIdsAndWritesOnlyItsOwnRecords)
{
    // The B suffix ids must reach slot B's GLUT record only, while slot A runs RPLS.
    selectAlgorithms (processor, 0, 1); // RPLS in A, GLUT in B
    setParameter (processor, "glut_pos", 0.7f);
    setParameter (processor, "glut_pos_b", 0.2f);
    setParameter (processor, "glut_size_b", 40.0f);
    setParameter (processor, "width_b", 0.25f);
    setParameter (processor, "mix_b", 0.6f);
    setParameter (processor, "drift", 1.0f);
    prepare();
    // Slot A's voices are pinned at 0, so its offsets stay zero even with drift at 1.
    pinDrift (0, 0.0f);
    pinDrift (1, 0.5f);
    runBlock();

    auto& a = processor.slotEngines[0];
    auto& b = processor.slotEngines[1];
    // 0.2 plus 0.5 x 0.1 gives 0.25.
    EXPECT_NEAR (b.glut.position, 0.2f + 0.05f, 1.0e-6f);
    EXPECT_NEAR (b.glut.grainSizeMs, 40.0f + 490.0f * 0.04f, 1.0e-3f);
    EXPECT_FLOAT_EQ (b.glut.width, 0.25f);
    EXPECT_FLOAT_EQ (b.glut.blend, 0.6f);
    // An advanced write index shows slot B's GLUT processed audio.
    EXPECT_GT (b.glut.writeIndex, 0);
    EXPECT_NEAR (offset (1, 0), 0.05f, 1.0e-6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (offset (0, i), 0.0f); // slot A's voices sit at 0

    // Slot A's GLUT record and slot B's RPLS record were never touched.
    EXPECT_EQ (a.glut.position, 0.5f);
    EXPECT_EQ (a.glut.writeIndex, 0);
    EXPECT_EQ (b.rpls.displayCounter, 0);
    // Slot A's blend stays at 1, so mix_b did not reach slot A.
    EXPECT_EQ (a.rpls.blend, 1.0f);
    EXPECT_GT (a.rpls.displayCounter, 0);

    // With B off, nothing of B moves and its offsets read 0.
    selectAlgorithms (processor, 0);
    // The write index is captured before the block; an unchanged value afterwards shows slot B did
    // not process once switched off.
    const auto writeIndex = b.glut.writeIndex;
    runBlock();
    EXPECT_EQ (b.glut.writeIndex, writeIndex);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (offset (1, i), 0.0f);
}

TEST_F (SlotMapping, FreezeFadesTheEchoInputAndReleasesIt)
{
    prepare();
    runBlock();
    auto& rpls = processor.slotEngines[0].rpls;
    // When not frozen, the input gain targets full level.
    EXPECT_EQ (rpls.inputGain.getTargetValue(), 1.0f);

    setParameter (processor, "freeze", 1.0f);
    runBlock();
    EXPECT_EQ (rpls.inputGain.getTargetValue(), 0.0f);
    EXPECT_TRUE (rpls.frozen);
    // 512 + 1024 samples exceed the 1323-sample fade, so the ramp has reached 0.
    runBlock (2, 1024);
    EXPECT_EQ (rpls.inputGain.getCurrentValue(), 0.0f); // 30 ms is 1323 samples

    setParameter (processor, "freeze", 0.0f);
    runBlock();
    EXPECT_EQ (rpls.inputGain.getTargetValue(), 1.0f);
    // One 512-sample block is shorter than the 1323-sample ramp, so after release the gain lies
    // strictly between 0 and 1.
    EXPECT_GT (rpls.inputGain.getCurrentValue(), 0.0f);
    EXPECT_LT (rpls.inputGain.getCurrentValue(), 1.0f);
}

// What a host or a damaged state can hand over: normalised values beyond 0..1
// and "nan", tempos of every kind, blocks of any size, mono and stereo.
TEST_F (SlotMapping, ExtremeInputKeepsTheOutputFiniteAndInBounds)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const float normalisedValues[] = {0.0f, 1.0f, -3.0f, 7.0f, nan};
    const std::optional<double> tempos[] = {std::nullopt,
                                            0.0,
                                            -90.0,
                                            1.0e300,
                                            std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            20.0};
    const int blockSizes[] = {1, 3, 64, 511, 2048};

    // The ids cover global controls plus every parameter of algorithms 0 and 1 for both slots,
    // using the _b suffix.
    juce::StringArray ids{"width", "width_b", "mix_b", "drift", "scale", "time_sync", "time_sync_b"};
    for (int algorithm = 0; algorithm < 2; ++algorithm)
        for (int i = 0; i < algorithmTable[algorithm].numParams; ++i)
        {
            ids.add (algorithmTable[algorithm].params[i].id);
            ids.add (juce::String (algorithmTable[algorithm].params[i].id) + "_b");
        }

    selectAlgorithms (processor, 0, 1);
    int run = 0;

    for (const auto channels : {2, 1})
    {
        processor.setPlayConfigDetails (channels, channels, 48000.0, 2048);
        processor.prepareToPlay (48000.0, 2048);

        for (const auto normalised : normalisedValues)
        {
            // Out-of-range and NaN normalised values are pushed straight into every listed
            // parameter.
            for (const auto& id : ids)
                processor.apvts.getParameter (id)->setValueNotifyingHost (normalised);

            for (const auto& ab : {std::pair<int, int>{0, 1}, std::pair<int, int>{1, 0}})
            {
                selectAlgorithms (processor, ab.first, ab.second);
                // The run counter steps through the tempos, so successive slot pairings and values
                // meet different tempos.
                playHead.bpm = tempos[(size_t) run % std::size (tempos)];

                for (const auto size : blockSizes)
                {
                    for (int repeat = 0; repeat < 4; ++repeat)
                    {
                        auto block = makeNoise (channels, size, 0.9f, ++seed);
                        juce::MidiBuffer midi;
                        processor.processBlock (block, midi);
                        // ASSERT stops the test at the first non-finite sample, naming the value
                        // and block size.
                        ASSERT_TRUE (allFinite (block)) << "normalised " << normalised << " block " << size;
                    }
                }
                ++run;
            }

            // After each value, both slots' engine fields must stay within their ranges and every
            // offset must stay finite.
            for (int slot = 0; slot < 2; ++slot)
            {
                auto& glut = processor.slotEngines[slot].glut;
                EXPECT_GE (glut.position, 0.0f);
                EXPECT_LE (glut.position, 1.0f);
                EXPECT_GE (glut.grainSizeMs, 5.0f);
                EXPECT_GE (glut.density, 0.5f);
                EXPECT_TRUE (std::isfinite (glut.pitch));
                auto& rpls = processor.slotEngines[slot].rpls;
                EXPECT_TRUE (std::isfinite (rpls.delaySamples));
                EXPECT_LE (std::abs (rpls.lastFeedback), 0.9f);
                for (int i = 0; i < 5; ++i)
                    EXPECT_TRUE (std::isfinite (processor.modulationOffsets[slot][i].load()));
            }
        }
    }
}
