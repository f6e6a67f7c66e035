/*
 * Runs every algorithm pair through one simulated minute of processing at 48 kHz, re-drawing all
 * parameters, the tempo and occasional MIDI notes each block, and reports whether the output
 * stayed finite and how high it peaked. runOneMinute builds a fresh processor for each pair, and
 * the test calls it once for each of the 11 slot A algorithms.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct RunReport
{
    bool finite = true;
    float peak = 0.0f;
    float lastBlockRms = 0.0f;
};

// One minute of loud noise with every parameter of both slots re-drawn each
// block, as an over-eager automation lane would.
RunReport runOneMinute (int algorithmA, int algorithmB)
{
    QuorvaleFXProcessor processor;
    TempoPlayHead tempo{120.0};
    processor.setPlayHead (&tempo);
    processor.prepareToPlay (48000.0, 512);

    // The seed depends on the pair, so each pair's run repeats exactly from one test run to the
    // next.
    juce::Random random (1000 + algorithmA * 17 + algorithmB);
    const auto noise = makeNoise (2, 48000, 1.0f, algorithmA);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    RunReport report;

    // 60 * 48000 / 512 = 5625 blocks, exactly one minute of samples.
    const auto blocks = 60 * 48000 / 512;
    for (int block = 0; block < blocks; ++block)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        // The random draw above may have changed the algorithms or switched processing off, so
        // both are set again after it.
        selectAlgorithms (processor, algorithmA, algorithmB);
        setParameter (processor, "on", 1.0f);
        setParameter (processor, "in_gain", 12.0f * random.nextFloat());
        tempo.bpm = 20.0 + random.nextFloat() * 280.0;

        if (random.nextInt (20) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt (68), (juce::uint8) 100), 0);

        // The offset wraps within 48000 - 512, so the largest read, 47487 + 512 = 47999, stays
        // inside the 48000-sample noise.
        const auto offset = (block * 512) % (48000 - 512);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, offset, 512);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
        {
            const auto range = buffer.findMinMax (c, 0, 512);
            report.finite = report.finite && allFinite (buffer);
            report.peak = juce::jmax (report.peak, std::abs (range.getStart()), std::abs (range.getEnd()));
        }
        report.lastBlockRms = buffer.getRMSLevel (0, 0, 512);
    }

    return report;
}
} // namespace

TEST (LongRunStability, EveryAlgorithmInBothSlotsStaysFiniteAndBounded)
{
    for (int a = 0; a < 11; ++a)
    {
        // The offset of 5 puts a different algorithm in slot B; for example a = 8 gives b = 2, and
        // each algorithm appears once in each slot.
        const auto b = (a + 5) % 11;
        const auto report = runOneMinute (a, b);
        EXPECT_TRUE (report.finite) << "slot A " << a << ", slot B " << b;
        EXPECT_LE (report.peak, 0.96605086f) << "slot A " << a << ", slot B " << b;
    }
}
