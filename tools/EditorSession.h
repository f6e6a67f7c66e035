#pragma once

#include "RealtimeAudio.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace host
{
// A loaded plug-in as a user meets it in a DAW: prepared for playback, its
// editor open in a desktop window, and audio running through it in real time.
// Made and destroyed on the message thread.
class EditorSession
{
public:
    // The editor is sized to the plug-in's 900 x 620 design times scale and
    // its window put at topLeft on the screen.
    EditorSession (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, float scale,
                   juce::Point<int> topLeft = {});
    // Stops the audio, then closes the editor and releases the plug-in.
    ~EditorSession();

    // Null when the plug-in made no editor; nothing else runs then.
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    RealtimeAudio* getAudio() const noexcept { return audio.get(); }

private:
    juce::AudioPluginInstance& instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<RealtimeAudio> audio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorSession)
};
} // namespace host
