#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <sys/types.h>

namespace host
{
// Plays the demo signal through the plug-in block by block at the pace of
// real time, as a host's audio callback would, until it is destroyed.
class RealtimeAudio : public juce::Thread
{
public:
    RealtimeAudio (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);
    ~RealtimeAudio() override;

    void run() override;

    // The kernel's id of the thread once it runs, for reading its CPU time.
    std::atomic<pid_t> tid{0};

private:
    juce::AudioPluginInstance& instance;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> signal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealtimeAudio)
};
} // namespace host
