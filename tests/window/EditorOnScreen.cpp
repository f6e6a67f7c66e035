/*
 * Drives a plug-in bundle for window tests. open loads it through PluginHost and opens its editor
 * in an EditorSession; the other methods read or set parameters and read the state the host
 * stores. Every touch of the plug-in goes through onMessageThread, while waits on the X display
 * run on the calling thread. open must succeed before any other method is used.
 */
#include "EditorOnScreen.h"
#include "ChunkDocuments.h"

namespace window_testing
{
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The deadline is on the millisecond counter. The condition is tried before the deadline
    // check, so it runs at least once even with a zero timeout, and a success at the last moment
    // still counts.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (40);
    }
}

EditorOnScreen::EditorOnScreen (juce::Point<int> topLeft) : windowTopLeft (topLeft) {}

EditorOnScreen::~EditorOnScreen()
{
    // The editor session is destroyed on the message thread, where JUCE components must be
    // deleted.
    onMessageThread ([this] { session.reset(); });
}

juce::String EditorOnScreen::open (const juce::File& bundle)
{
    const auto error = onMessageThread (
        [&]
        {
            constexpr double sampleRate = 48000.0;
            constexpr int blockSize = 512;
            if (auto loadError = pluginHost.load (bundle, sampleRate, blockSize); loadError.isNotEmpty())
                return loadError;

            // The editor opens at scale 1.0, with its window placed at windowTopLeft.
            session = std::make_unique<host::EditorSession> (*pluginHost.getInstance(), sampleRate, blockSize, 1.0f,
                                                             windowTopLeft);
            auto* editor = session->getEditor();
            if (editor == nullptr)
                return juce::String ("the plug-in made no editor");
            // At scale 1 the editor must have its 900 x 620 design size, or toScreen's design-unit
            // offsets would miss the controls.
            if (editor->getWidth() != 900 || editor->getHeight() != 620)
                return "the editor opened at " + juce::String (editor->getWidth()) + " x " +
                       juce::String (editor->getHeight()) + " instead of 900 x 620";

            // origin anchors every toScreen conversion.
            origin = editor->getScreenPosition();
            return juce::String();
        });
    if (error.isNotEmpty())
        return error;

    XSession x;
    // Polled from this thread, so the message thread stays free to show the window.
    if (!waitUntil ([&] { return !x.findWindows ("Quorvale FX").empty(); }))
        return "the editor's window never showed";
    return {};
}

juce::AudioProcessorParameter* EditorOnScreen::findParameter (const juce::String& name) const
{
    const auto index = pluginHost.findParameter (name);
    jassert (index >= 0);
    // Where jassert is compiled out, an unknown name yields null, which the callers turn into a
    // placeholder.
    return index >= 0 ? pluginHost.getInstance()->getParameters()[index] : nullptr;
}

juce::String EditorOnScreen::parameterText (const juce::String& name)
{
    return onMessageThread (
        [&]
        {
            auto* parameter = findParameter (name);
            return parameter != nullptr ? parameter->getCurrentValueAsText()
                                        : juce::String ("<no parameter " + name + ">");
        });
}

float EditorOnScreen::parameterValue (const juce::String& name)
{
    return onMessageThread (
        [&]
        {
            auto* parameter = findParameter (name);
            // -1 lies outside the normalised 0 to 1 range, so it can never match a real value.
            return parameter != nullptr ? parameter->getValue() : -1.0f;
        });
}

void EditorOnScreen::setParameter (const juce::String& name, float normalisedValue)
{
    onMessageThread (
        [&]
        {
            if (auto* parameter = findParameter (name))
            {
                // The gesture brackets the change as host automation does.
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (normalisedValue);
                parameter->endChangeGesture();
            }
        });
}

juce::String EditorOnScreen::storedPresetName()
{
    // Only reading the state needs the message thread; unpacking the chunk runs on this thread.
    const auto chunk = onMessageThread ([&] { return pluginHost.getState(); });

    const auto pluginState = testing_support::componentChunkOf (chunk);
    if (pluginState.isEmpty())
        return "<no component state>";

    // A missing presetName attribute reads as an empty string, which is what the failed-save test
    // expects.
    const auto tree = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    return tree != nullptr ? tree->getStringAttribute ("presetName") : juce::String ("<unreadable plug-in state>");
}
} // namespace window_testing
