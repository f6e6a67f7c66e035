#include "PluginProcessor.h"

void QuorvaleFXProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The same empty-block rule as processBlock: such a block consumes nothing.
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    consumeMidi (midi);

    // A slice pick is a momentary trigger; kept for later it would jump the
    // slicer at a stale moment once the bypass ends, so it is dropped here.
    pendingMidiSelect.store (-1, std::memory_order_relaxed);

    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

void QuorvaleFXProcessor::reset()
{
    // JUCE's VST3 wrapper calls this when the host stops processing (which it
    // also does before deactivating the plug-in). A host cannot send this
    // plug-in the all-notes-off controllers, so this is the one sure way out
    // of a freeze whose note-off never arrived. It may come on the audio
    // thread: a single atomic store.
    midiFreezeHolds.store (0, std::memory_order_relaxed);
}
