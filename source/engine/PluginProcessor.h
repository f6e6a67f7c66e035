#pragma once

#include "DriftGenerator.h"
#include "OscillationDetector.h"
#include "OutputFilters.h"
#include "ParameterLayout.h"
#include "SlotEngine.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class QuorvaleFXProcessor : public juce::AudioProcessor
{
public:
    QuorvaleFXProcessor();
    ~QuorvaleFXProcessor() override = default;

    const juce::String getName() const override { return "Quorvale FX"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // While the host's bypass is on: the audio passes untouched, but the MIDI
    // freeze holds keep counting, so a note-off sent meanwhile is not lost.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    // The host stopped processing: every MIDI freeze hold is released.
    void reset() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 5.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Lock-free queries for the editor.
    int getAlgorithmIndex (int slot) const noexcept;
    VisualizerState* getAlgorithmState (int slot) noexcept;

    // Maps one slot's parameters onto its selected algorithm and runs it.
    void processSlot (int slot, SlotEngine& engine, int algorithmIndex, juce::AudioBuffer<float>& buffer, bool on,
                      bool frozen, float blend, double bpm, int scaleIndex, float driftAmount, int midiSlice) noexcept;

    // Raw parameter values by host index (ParamIndex), cached at construction
    // so the audio thread reads them without looking anything up.
    float readFloat (int index) const noexcept { return rawValues[(size_t) index]->load (std::memory_order_relaxed); }
    bool readSwitch (int index) const noexcept { return readFloat (index) > 0.5f; }
    int readInt (int index) const noexcept { return (int) readFloat (index); }
    juce::RangedAudioParameter& getParameterAt (int index) const noexcept { return *parameters[(size_t) index]; }

    // Taken by the host's state calls (on whatever thread the host makes them)
    // and, on the message thread, by every reader and writer of the live
    // tree's root properties and of the preset manager's state, so that
    // neither meets a tree being replaced. Never taken on the audio thread.
    juce::CriticalSection stateLock;
    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;
    SlotEngine slotEngines[2];
    OutputFilters outputFilters;
    DriftGenerator driftGenerators[2];
    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGainSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother;
    std::atomic<bool> clearRequested{false};
    std::atomic<int32_t> midiFreezeHolds{0};
    std::atomic<int32_t> pendingMidiSelect{-1};
    std::atomic<float> peakLeft{0.0f};
    std::atomic<float> peakRight{0.0f};
    std::atomic<bool> oscillationWarning{false};
    std::atomic<bool> limiterEngaged{false};
    std::atomic<float> modulationOffsets[2][5]{};
    double oscillationSeconds = 0.0;
    double sampleRate = 44100.0;

private:
    std::array<std::atomic<float>*, numParameters> rawValues{};
    std::array<juce::RangedAudioParameter*, numParameters> parameters{};

    void consumeMidi (juce::MidiBuffer& midi) noexcept;
    double readTempo() const noexcept;
    void applyOutputStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                           float inputSumOfSquares) noexcept;

public:
    juce::ValueTree defaultState;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaleFXProcessor)
};
