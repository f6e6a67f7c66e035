#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// A minimal VST3 host: loads a built .vst3 bundle through JUCE's hosting
// code, exactly as a DAW would, and drives it block by block.
namespace host
{
// A play head that reports a fixed tempo and a running sample position.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    double bpm = 120.0;
    bool reportsTempo = true;
    juce::int64 samplePosition = 0;
    double sampleRate = 48000.0;
};

struct MidiNote
{
    int note = 60;
    int velocity = 100;
    double startSeconds = 0.0;
    double lengthSeconds = 0.5;
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double bpm = 120.0;
    std::vector<MidiNote> notes;
    // Called before each block with the time of its first sample, for what a
    // host does between blocks (automation, bypass, a reset).
    std::function<void (juce::AudioPluginInstance&, double seconds)> beforeBlock;
};

// A program list as the plug-in publishes it through its VST3 unit info.
struct ProgramList
{
    juce::String name;
    juce::StringArray programNames;
};

struct RenderResult
{
    juce::AudioBuffer<float> output;
    float peak = 0.0f;
    float rms = 0.0f;
    double realTimeFactor = 0.0; // seconds of audio per second of processing
};

class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    // Loads the bundle; returns an error text, empty on success.
    juce::String load (const juce::File& bundle, double sampleRate = 48000.0, int blockSize = 512);

    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    // Identity, buses, latency, tail and every parameter, one per line.
    juce::String describe() const;

    // Index of the parameter whose name (or id) is `key`, or a number given as
    // text; -1 when it is unknown or ambiguous.
    int findParameter (const juce::String& key) const;
    // Sets a parameter from the text a user would type: a real value in the
    // parameter's units ("380", "-6") or a choice's name ("GLUT").
    bool setParameterText (int index, const juce::String& text);
    // Applies a command-line "NAME|INDEX=VALUE"; returns an error text, empty
    // on success.
    juce::String applyAssignment (const juce::String& assignment);

    // Tries a channel layout: mono (1) or stereo (2) in and out, or any pair.
    bool setChannelLayout (int inputs, int outputs);

    RenderResult render (const juce::AudioBuffer<float>& input, const RenderSettings& settings);

    juce::MemoryBlock getState() const;
    void setState (const juce::MemoryBlock& state);

    juce::AudioProcessorParameter* getBypassParameter() const;

    // Read from the plug-in's VST3 unit info, as a host's program browser and
    // Steinberg's validator read them; empty when it publishes none.
    std::vector<ProgramList> getProgramLists() const;

private:
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    FixedTempoPlayHead playHead;
};

// A few seconds of plucked tones over a quiet noise bed: enough to hear what
// an echo, a granular or a slicing algorithm does.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds, int channels = 2);

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);
} // namespace host
