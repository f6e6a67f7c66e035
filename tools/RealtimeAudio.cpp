/*
 * Plays a looping three-second stereo demo signal through a plug-in instance on its own thread. It
 * processes one block at a time under the callback lock and paces itself against a running
 * deadline until asked to exit.
 */
#include "RealtimeAudio.h"

#include "PluginHost.h"

#include <unistd.h>

namespace host
{
RealtimeAudio::RealtimeAudio (juce::AudioPluginInstance& p, double rate, int size)
    : juce::Thread ("audio"), instance (p), sampleRate (rate), blockSize (size)
{
    signal = makeDemoSignal (sampleRate, 3.0);
}

// Waits up to 2000 ms for the loop to notice the exit request.
RealtimeAudio::~RealtimeAudio() { stopThread (2000); }

void RealtimeAudio::run()
{
    // Publishes the kernel thread id so other threads can read it.
    tid = gettid();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto blockMs = 1000.0 * blockSize / sampleRate;
    auto next = juce::Time::getMillisecondCounterHiRes();
    int position = 0;

    while (!threadShouldExit())
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, position, blockSize);
        // Wraps modulo length minus blockSize, so the next copy never runs past the end.
        position = (position + blockSize) % (signal.getNumSamples() - blockSize);

        {
            const juce::ScopedLock lock (instance.getCallbackLock());
            instance.processBlock (block, midi);
        }
        midi.clear();

        // The deadline advances by a fixed block duration, so late wake-ups do not add up.
        next += blockMs;
        const auto wait = next - juce::Time::getMillisecondCounterHiRes();
        if (wait > 0.0)
            juce::Thread::sleep ((int) wait);
    }
}
} // namespace host
