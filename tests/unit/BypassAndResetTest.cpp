// The MIDI freeze holds while the host bypasses the plug-in or stops
// processing: the two ways a held freeze could otherwise never be released.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace
{
// Each test prepares the processor at 48000 Hz with 256-sample blocks and feeds the same noise in
// every block.
class BypassAndReset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    // Queues the messages at offset 0 and runs a copy of input through either the normal or the
    // bypassed entry point. The result is kept for comparison, and the MIDI buffer is left for the
    // processor to empty.
    void send (const std::vector<juce::MidiMessage>& messages, bool bypassed)
    {
        for (const auto& message : messages)
            midi.addEvent (message, 0);

        auto buffer = input;
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        lastOutput = buffer;
    }

    QuorvaleFXProcessor processor;
    juce::MidiBuffer midi;
    const juce::AudioBuffer<float> input = makeNoise (2, 256, 0.5f);
    juce::AudioBuffer<float> lastOutput;
};
} // namespace

TEST_F (BypassAndReset, BypassedBlocksPassTheAudioAndKeepCountingHolds)
{
    const auto noteOn = [] (int channel, int note)
    { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90); };
    struct Step
    {
        std::vector<juce::MidiMessage> messages;
        bool bypassed;
        int holdsAfter;
    };
    // Rows run in order on one processor. Bypassed blocks count note-ons and note-offs, and obey
    // controller 123, just as processed blocks do.
    const Step steps[] = {
        {{noteOn (1, 30)}, false, 1},
        {{noteOn (5, 30), noteOn (1, 40)}, true, 2}, // the slice pick is dropped
        {{juce::MidiMessage::noteOff (1, 30)}, true, 1},
        {{juce::MidiMessage::noteOff (5, 30)}, false, 0},
        {{noteOn (1, 12), noteOn (1, 13)}, true, 2},
        {{juce::MidiMessage::controllerEvent (3, 123, 0)}, true, 0},
        {{juce::MidiMessage::noteOff (1, 12)}, true, 0}, // never below zero
    };

    for (size_t s = 0; s < std::size (steps); ++s)
    {
        send (steps[s].messages, steps[s].bypassed);
        EXPECT_EQ (processor.midiFreezeHolds.load(), steps[s].holdsAfter) << "step " << s;
        EXPECT_TRUE (midi.isEmpty()) << "step " << s;
        EXPECT_EQ (processor.pendingMidiSelect.load(), -1) << "step " << s;

        if (!steps[s].bypassed)
            continue;

        // A bypassed block must hand back the input exactly, sample for sample.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (lastOutput.getSample (c, i), input.getSample (c, i)) << "step " << s;
    }

    // An empty bypassed block leaves its MIDI alone, as an empty processed one does.
    juce::AudioBuffer<float> empty (2, 0);
    midi.addEvent (noteOn (1, 20), 0);
    // A zero-length bypassed block neither consumes the note nor counts it.
    processor.processBlockBypassed (empty, midi);
    EXPECT_FALSE (midi.isEmpty());
    EXPECT_EQ (processor.midiFreezeHolds.load(), 0);
}

TEST_F (BypassAndReset, ResetReleasesEveryHoldWhilePreparingAgainKeepsThem)
{
    send ({juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90), juce::MidiMessage::noteOn (2, 3, (juce::uint8) 90)},
          false);
    ASSERT_EQ (processor.midiFreezeHolds.load(), 2);

    // A second prepare at another rate and size keeps both holds; only reset drops them.
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.midiFreezeHolds.load(), 2);

    processor.reset();
    EXPECT_EQ (processor.midiFreezeHolds.load(), 0);

    // The note-offs that arrive late find nothing to release; a new note holds again.
    send ({juce::MidiMessage::noteOff (1, 30), juce::MidiMessage::noteOff (2, 3)}, false);
    EXPECT_EQ (processor.midiFreezeHolds.load(), 0);
    send ({juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90)}, false);
    EXPECT_EQ (processor.midiFreezeHolds.load(), 1);
}
