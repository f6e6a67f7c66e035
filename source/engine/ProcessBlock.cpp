/*
 * Runs one audio block. It reads MIDI for freeze holds and slot selects, applies smoothed input
 * gain, clamps non-finite samples, and keeps a dry copy and the input energy. It then runs slot A
 * and, when selected, slot B in series on the same buffer, followed by the output filters and the
 * dry/wet mix. Output gain, the safety limiter, the meters and oscillation detection come last.
 * Only the first two channels are processed.
 */
#include "NonFiniteSamples.h"
#include "PluginProcessor.h"
#include "SafetyLimiter.h"

void QuorvaleFXProcessor::consumeMidi (juce::MidiBuffer& midi) noexcept
{
    // Holds are counted in a local copy and stored once after the loop. Notes 0 to 35 add or
    // remove a hold. Notes 36 to 67 select an index: note 40 selects 4, and the last one in a
    // block wins. Controllers 120 and 123 drop every hold.
    auto holds = midiFreezeHolds.load (std::memory_order_relaxed);

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        if (metadata.numBytes < 1)
            continue;

        const auto status = data[0] & 0xf0;
        const auto note = metadata.numBytes > 1 ? (int) data[1] : -1;
        const auto velocity = metadata.numBytes > 2 ? (int) data[2] : 0;

        // A note-on with velocity 0 falls through to the next branch and counts as a note-off.
        // Holds never go below 0.
        if (status == 0x90 && velocity > 0)
        {
            if (note >= 0 && note <= 35)
                ++holds;
            else if (note >= 36 && note <= 67)
                pendingMidiSelect.store (note - 36, std::memory_order_relaxed);
        }
        else if (status == 0x80 || status == 0x90)
        {
            if (note >= 0 && note <= 35 && holds > 0)
                --holds;
        }
        else if (status == 0xb0 && (note == 123 || note == 120))
        {
            holds = 0;
        }
    }

    midiFreezeHolds.store (holds, std::memory_order_relaxed);
    // The buffer is cleared because the plug-in produces no MIDI.
    midi.clear();
}

double QuorvaleFXProcessor::readTempo() const noexcept
{
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;

    return 120.0;
}

void QuorvaleFXProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    if (numSamples == 0 || numChannels == 0)
        return;

    consumeMidi (midi);
    const auto bpm = readTempo();

    // exchange both reads and clears the request, so each request resets the engines and filter
    // state once, before this block is processed.
    if (clearRequested.exchange (false))
    {
        slotEngines[0].reset();
        slotEngines[1].reset();
        outputFilters.reset();
    }

    const auto on = readSwitch (ParamIndex::on);
    // Freeze is on while the switch is set or while any MIDI hold is counted.
    const auto frozen = readSwitch (ParamIndex::freeze) || midiFreezeHolds.load (std::memory_order_relaxed) > 0;
    const auto mix = readFloat (ParamIndex::mix);
    const auto wetOnly = readSwitch (ParamIndex::wetOnly);
    const auto scale = readInt (ParamIndex::scale);
    const auto drift = readFloat (ParamIndex::drift);
    const auto algorithmA = readInt (ParamIndex::algorithm);
    const auto algorithmB = readInt (ParamIndex::algorithmB);

    // Grows only for a block longer than every block before it.
    if (dryBuffer.getNumSamples() < numSamples)
        dryBuffer.setSize (2, numSamples, false, false, true);

    inputGainSmoother.setTargetValue (juce::Decibels::decibelsToGain (readFloat (ParamIndex::inGain)));
    outputGainSmoother.setTargetValue (juce::Decibels::decibelsToGain (readFloat (ParamIndex::outGain)));

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = inputGainSmoother.getNextValue();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    // Before anything keeps or feeds back a sample (see NonFiniteSamples.h),
    // and after the gain, which can take a huge finite sample past the float
    // range; what the host sent non-finite stays so through the gain.
    for (int c = 0; c < numChannels; ++c)
        non_finite::holdWithinInputRange (buffer.getWritePointer (c), numSamples);

    auto inputSumOfSquares = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        // The dry copy and the input energy are taken after input gain and clamping, so the dry
        // path carries the input gain too.
        dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            inputSumOfSquares += samples[i] * samples[i];
    }

    driftGenerators[0].advance (numSamples);
    driftGenerators[1].advance (numSamples);

    // The select is taken once per block: both slots receive the same value, and it is not seen
    // again in the next block.
    const auto midiSlice = pendingMidiSelect.exchange (-1);

    // Slot A is passed a blend of 1. Slot B runs afterwards on the same buffer with mix_b as its
    // blend, so it works on slot A's output.
    processSlot (0, slotEngines[0], algorithmA, buffer, on, frozen, 1.0f, bpm, scale, drift, midiSlice);
    slotEngines[0].clearNonFinite (algorithmA, buffer);

    if (algorithmB >= 1)
    {
        processSlot (1, slotEngines[1], algorithmB - 1, buffer, on, frozen, readFloat (ParamIndex::mixB), bpm, scale,
                     drift, midiSlice);
        slotEngines[1].clearNonFinite (algorithmB - 1, buffer);
    }
    else
    {
        // With slot B off, its modulation offsets are zeroed so readers do not keep seeing its
        // last values.
        for (auto& offset : modulationOffsets[1])
            offset.store (0.0f, std::memory_order_relaxed);
    }

    // The coefficients track the settings every block, even while the plug-in is off, though the
    // filters only run while it is on.
    outputFilters.update (readFloat (ParamIndex::hpf), readFloat (ParamIndex::lpf), readFloat (ParamIndex::reso));
    if (on && (outputFilters.highpassActive || outputFilters.lowpassActive))
        for (int c = 0; c < numChannels; ++c)
            outputFilters.process (c, buffer.getWritePointer (c), numSamples);

    // When the plug-in is off, only the dry copy passes, and the output gain and limiter still
    // follow. A mix of 0.35 gives 0.65 dry plus 0.35 wet. A wet value of 0.9999 or more skips the
    // loop.
    const auto wet = !on ? 0.0f : (wetOnly ? 1.0f : mix);
    if (wet < 0.9999f)
    {
        const auto dryGain = 1.0f - wet;
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* dry = dryBuffer.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
                out[i] = dry[i] * dryGain + out[i] * wet;
        }
    }

    applyOutputStage (buffer, numChannels, numSamples, inputSumOfSquares);
}

void QuorvaleFXProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                            float inputSumOfSquares) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    float peaks[2]{};
    auto outputSumOfSquares = 0.0f;
    auto engaged = false;

    const auto limitInto = [&] (float& sample, float& peak)
    {
        const auto limited = safety::limit (sample);
        sample = limited.value;
        peak = juce::jmax (peak, std::abs (limited.value));
        outputSumOfSquares += limited.value * limited.value;
        engaged = engaged || limited.engaged;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = outputGainSmoother.getNextValue();
        left[i] *= g;
        limitInto (left[i], peaks[0]);

        if (right != nullptr)
        {
            right[i] *= g;
            limitInto (right[i], peaks[1]);
        }
    }

    peakLeft.store (peaks[0], std::memory_order_relaxed);
    // A mono block reports its one peak for both meters.
    peakRight.store (right != nullptr ? peaks[1] : peaks[0], std::memory_order_relaxed);
    limiterEngaged.store (engaged, std::memory_order_relaxed);

    // count is never zero, since processBlock returns early on an empty block. The input RMS is
    // measured after input gain, and the output RMS after the limiter.
    const auto count = (float) (numChannels * numSamples);
    const auto warning = advanceOscillationTime (oscillationSeconds, std::sqrt (inputSumOfSquares / count),
                                                 std::sqrt (outputSumOfSquares / count), numSamples, sampleRate);
    oscillationWarning.store (warning, std::memory_order_relaxed);
}
