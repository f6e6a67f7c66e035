/*
 * Hosts one VST3 plug-in through JUCE. load scans a bundle with the registered format, keeps the
 * first description found, creates the instance and attaches the fixed-tempo play head. render
 * prepares that instance and feeds the input to it in block-sized slices, with MIDI notes placed
 * at sample offsets and the play head moved before each block. It then releases resources and
 * measures peak, RMS and a real-time factor. Parameter, state, layout and program-list calls all
 * use the same instance and return early or empty when none is loaded; free functions build a demo
 * signal and read or write WAV files.
 */
#include "PluginHost.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace host
{
// Time comes from samplePosition alone; for example, 24000 samples at 48000 Hz report 0.5 s. Tempo
// is left out when reportsTempo is false, and the transport always reports playing.
juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo info;
    if (reportsTempo)
        info.setBpm (bpm);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    info.setIsPlaying (true);
    return info;
}

// Only the VST3 format is registered, so load can find only VST3 types.
PluginHost::PluginHost() { formatManager.addFormat (new juce::VST3PluginFormat()); }

PluginHost::~PluginHost()
{
    // The instance itself is destroyed afterwards by its unique_ptr.
    if (instance != nullptr)
        instance->releaseResources();
}

juce::String PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (!bundle.exists())
        return "no such bundle: " + bundle.getFullPathName();

    juce::OwnedArray<juce::PluginDescription> found;
    // Each type in the bundle is appended, so a bundle holding several plug-ins yields several
    // descriptions.
    for (auto* format : formatManager.getFormats())
        format->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        return "no VST3 plug-in found in " + bundle.getFullPathName();

    // Only the first description is used. It is stored even if creating the instance then fails,
    // so describe still prints it.
    description = *found.getFirst();
    juce::String error;
    // Assigning replaces, and so destroys, any instance from an earlier load.
    instance = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return error.isNotEmpty() ? error : juce::String ("the plug-in could not be created");

    // The play head is a member, so the pointer stays valid for as long as this host owns the
    // instance.
    instance->setPlayHead (&playHead);
    return {};
}

juce::String PluginHost::describe() const
{
    juce::String text;
    const auto& d = description;
    text << "name: " << d.name << "\n"
         << "vendor: " << d.manufacturerName << "\n"
         << "version: " << d.version << "\n"
         << "category: " << d.category << "\n"
         << "format: " << d.pluginFormatName << "\n"
         << "identifier: " << d.createIdentifierString() << "\n"
         << "instrument: " << (d.isInstrument ? "yes" : "no") << "\n";

    // Without an instance, only the description lines are returned.
    if (instance == nullptr)
        return text;

    // All input buses are listed first, then all output buses.
    for (const auto isInput : {true, false})
    {
        for (int b = 0; b < instance->getBusCount (isInput); ++b)
        {
            const auto* bus = instance->getBus (isInput, b);
            text << (isInput ? "input bus " : "output bus ") << b << ": " << bus->getName() << ", "
                 << bus->getCurrentLayout().getDescription() << (bus->isEnabled() ? "" : " (disabled)") << "\n";
        }
    }

    text << "accepts midi: " << (instance->acceptsMidi() ? "yes" : "no") << "\n"
         << "produces midi: " << (instance->producesMidi() ? "yes" : "no") << "\n"
         << "latency: " << instance->getLatencySamples() << " samples\n"
         << "tail: " << instance->getTailLengthSeconds() << " s\n";

    for (const auto& list : getProgramLists())
        text << "program list \"" << list.name << "\": " << list.programNames.joinIntoString (", ") << "\n";

    const auto& parameters = instance->getParameters();
    text << "parameters: " << parameters.size() << "\n";
    for (auto* parameter : parameters)
    {
        // The id stays empty for parameters that are not hosted parameters with an id.
        const auto id = [parameter]() -> juce::String
        {
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                return withId->getParameterID();
            return {};
        }();
        // Names and texts are cut to 64 characters. The default appears both as the plug-in's text
        // and as a normalised value with six decimals.
        text << "  " << parameter->getParameterIndex() << "  " << id << "  \"" << parameter->getName (64)
             << "\"  default " << parameter->getText (parameter->getDefaultValue(), 64) << " ("
             << juce::String (parameter->getDefaultValue(), 6) << ")\n";
    }

    return text;
}

int PluginHost::findParameter (const juce::String& key) const
{
    if (instance == nullptr)
        return -1;

    const auto& parameters = instance->getParameters();
    // An all-digit key is always taken as an index, so a parameter whose name is only digits
    // cannot be found by name. For example, "12" with 10 parameters gives -1.
    if (key.containsOnly ("0123456789") && key.isNotEmpty())
    {
        const auto index = key.getIntValue();
        return juce::isPositiveAndBelow (index, parameters.size()) ? index : -1;
    }

    int match = -1;
    for (auto* parameter : parameters)
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // Matching uses the name up to 256 characters, or the parameter id when there is one.
        const auto matches = parameter->getName (256) == key || (withId != nullptr && withId->getParameterID() == key);
        if (!matches)
            continue;
        // A second match ends the search with -1, even when the two matches are on different
        // fields of different parameters.
        if (match >= 0)
            return -1; // ambiguous
        // Stores the parameter's own index rather than a loop counter.
        match = parameter->getParameterIndex();
    }
    return match;
}

bool PluginHost::setParameterText (int index, const juce::String& text)
{
    if (instance == nullptr || !juce::isPositiveAndBelow (index, instance->getParameters().size()))
        return false;

    // The host speaks normalised values; a parameter's text conversion maps
    // the real value the user typed onto that range.
    auto* parameter = instance->getParameters()[index];
    // The text is trimmed first. The converted value is clamped to 0..1 because a conversion may
    // return a value outside that range.
    const auto normalised = parameter->getValueForText (text.trim());
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    return true;
}

juce::String PluginHost::applyAssignment (const juce::String& assignment)
{
    const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto index = findParameter (key);
    // Without "=", the whole string becomes the key and the assignment is rejected even if that
    // key names a parameter.
    if (index < 0 || !assignment.contains ("="))
        return "unknown or ambiguous parameter '" + key + "'";
    // Everything after the first "=" is the value. Its result is not checked, since findParameter
    // has already returned a valid index.
    setParameterText (index, assignment.fromFirstOccurrenceOf ("=", false, false));
    return {};
}

bool PluginHost::setChannelLayout (int inputs, int outputs)
{
    if (instance == nullptr)
        return false;

    juce::AudioProcessor::BusesLayout layout;
    // Requests exactly one input bus and one output bus, each with the canonical set for its
    // channel count. setBusesLayout returns false when the plug-in rejects the layout.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return instance->setBusesLayout (layout);
}

RenderResult PluginHost::render (const juce::AudioBuffer<float>& input, const RenderSettings& settings)
{
    RenderResult result;
    if (instance == nullptr)
        return result;

    // processBlock works in place, so the work buffer needs as many channels as the wider of the
    // input and output sides.
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    const auto total = input.getNumSamples();
    // Keeps at least one output channel, so the result holds a buffer even for a plug-in without
    // outputs.
    result.output.setSize (juce::jmax (1, instance->getTotalNumOutputChannels()), total);
    result.output.clear();

    playHead.bpm = settings.bpm;
    playHead.sampleRate = settings.sampleRate;
    playHead.samplePosition = 0;

    // Every render prepares the instance and releases it at the end, so repeated renders each
    // start from a fresh prepare.
    instance->setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    instance->prepareToPlay (settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> block (juce::jmax (1, channels), settings.blockSize);
    juce::MidiBuffer midi;
    double processingSeconds = 0.0;

    for (int start = 0; start < total; start += settings.blockSize)
    {
        // The last block may be short. For example, 1000 samples with blockSize 512 give blocks of
        // 512 and 488.
        const auto n = juce::jmin (settings.blockSize, total - start);
        // Resizes without reallocating and without keeping content; the buffer is then cleared and
        // refilled.
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        // Block channel c reads input channel min(c, last), so a mono input fills every channel.
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), start, n);

        midi.clear();
        for (const auto& note : settings.notes)
        {
            // Note times are truncated to absolute sample indices, and each event goes only into
            // the block that contains it. For example, a note at 1.0 s and 48000 Hz falls at
            // sample 48000, which is offset 384 in the block starting at 47616. All notes use MIDI
            // channel 1.
            const auto on = (juce::int64) (note.startSeconds * settings.sampleRate);
            const auto off = (juce::int64) ((note.startSeconds + note.lengthSeconds) * settings.sampleRate);
            if (on >= start && on < start + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity),
                               (int) (on - start));
            // Note-offs are placed the same way. A note ending after the last input sample never
            // receives its note-off.
            if (off >= start && off < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.note), (int) (off - start));
        }

        // The position is set before beforeBlock and processBlock, so both see the time of the
        // block's first sample.
        playHead.samplePosition = start;
        if (settings.beforeBlock)
            settings.beforeBlock (*instance, (double) start / settings.sampleRate);

        // Only the processing is timed, including any wait for the callback lock.
        const auto began = juce::Time::getHighResolutionTicks();
        {
            // Holds the instance's callback lock around processing, as a host's audio callback
            // does.
            const juce::ScopedLock lock (instance->getCallbackLock());
            instance->processBlock (block, midi);
        }
        processingSeconds += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - began);

        // Copies only as many block channels as the result has output channels.
        for (int c = 0; c < result.output.getNumChannels(); ++c)
            result.output.copyFrom (c, start, block, c, 0, n);
    }

    instance->releaseResources();

    // Peak and RMS cover every output channel and sample, so RMS divides by samples times
    // channels.
    double sumOfSquares = 0.0;
    for (int c = 0; c < result.output.getNumChannels(); ++c)
    {
        for (int i = 0; i < total; ++i)
        {
            const auto s = result.output.getSample (c, i);
            result.peak = juce::jmax (result.peak, std::abs (s));
            sumOfSquares += (double) s * s;
        }
    }

    const auto count = (double) total * result.output.getNumChannels();
    result.rms = count > 0 ? (float) std::sqrt (sumOfSquares / count) : 0.0f;
    // Seconds of audio per second of processing. For example, 2 s of audio processed in 0.1 s
    // gives 20; the value is 0 when no time was measured.
    result.realTimeFactor = processingSeconds > 0 ? ((double) total / settings.sampleRate) / processingSeconds : 0.0;
    return result;
}

juce::MemoryBlock PluginHost::getState() const
{
    juce::MemoryBlock block;
    // With no instance, the returned block is empty.
    if (instance != nullptr)
        instance->getStateInformation (block);
    return block;
}

void PluginHost::setState (const juce::MemoryBlock& state)
{
    if (instance != nullptr)
        instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::AudioProcessorParameter* PluginHost::getBypassParameter() const
{
    return instance != nullptr ? instance->getBypassParameter() : nullptr;
}

std::vector<ProgramList> PluginHost::getProgramLists() const
{
    // Only the VST3 client callback is overridden, so for any other kind of instance the component
    // stays null and no lists are returned.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    std::vector<ProgramList> lists;
    ComponentFinder finder;
    if (instance != nullptr)
        instance->getExtensions (finder);
    if (finder.component == nullptr)
        return lists;

    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    // A successful query adds a reference that is released at the end. The early returns come
    // before any reference is held.
    if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &unitInfo) != Steinberg::kResultOk ||
        unitInfo == nullptr)
        return lists;

    // VST3 strings are fixed UTF-16 arrays, read here up to their terminator.
    const auto toString = [] (const Steinberg::Vst::String128 text)
    { return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) text)); };

    for (Steinberg::int32 i = 0; i < unitInfo->getProgramListCount(); ++i)
    {
        Steinberg::Vst::ProgramListInfo info{};
        // A list whose info cannot be read is skipped.
        if (unitInfo->getProgramListInfo (i, info) != Steinberg::kResultOk)
            continue;

        ProgramList list{toString (info.name), {}};
        for (Steinberg::int32 p = 0; p < info.programCount; ++p)
        {
            Steinberg::Vst::String128 name{};
            // A name that cannot be read is kept as an empty string, so each position still
            // matches its program index.
            list.programNames.add (
                unitInfo->getProgramName (info.id, p, name) == Steinberg::kResultOk ? toString (name) : juce::String());
        }
        lists.push_back (list);
    }

    unitInfo->release();
    return lists;
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds, int channels)
{
    // Each half second starts a new tone, cycling through six frequencies. exp(-6·age) decays each
    // tone to about 5% by the time the next one starts.
    const auto total = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, total);
    // The fixed seed makes the noise bed, and so the whole signal, the same on every call.
    juce::Random random (7);
    constexpr double frequencies[] = {220.0, 330.0, 440.0, 293.66, 392.0, 261.63};
    const auto noteSamples = (int) (0.5 * sampleRate);

    for (int i = 0; i < total; ++i)
    {
        const auto noteIndex = i / noteSamples;
        const auto age = (double) (i % noteSamples) / sampleRate;
        const auto frequency = frequencies[noteIndex % 6];
        const auto tone = std::sin (juce::MathConstants<double>::twoPi * frequency * age) * std::exp (-age * 6.0);
        const auto bed = (random.nextFloat() * 2.0f - 1.0f) * 0.02f;
        // Channel 0 gets the tone at 0.5 and every other channel at 0.45; each channel gets the
        // same noise sample.
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (float) (tone * (c == 0 ? 0.5 : 0.45)) + bed);
    }

    return buffer;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat wav;
    // Passing true hands the stream to the reader, which deletes it if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read WAV file " + file.getFullPathName();
        return false;
    }

    // Allocates at least one channel and casts the length to int.
    buffer.setSize ((int) juce::jmax (1u, reader->numChannels), (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
{
    // Deleting first makes writing start from an empty file, since JUCE's file output stream
    // appends to an existing file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    // Until here, a failed writer creation leaves the stream owned by the unique_ptr, which
    // deletes it.
    stream.release(); // the writer owns the stream now
    // The WAV header is completed when the writer is destroyed on return.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace host
