#include "EditorSession.h"

namespace host
{
namespace
{
// A plug-in window of a DAW: no title bar or border of its own.
class EditorWindow : public juce::DocumentWindow
{
public:
    EditorWindow (juce::AudioProcessorEditor& editor, juce::Point<int> topLeft)
        : juce::DocumentWindow ("Quorvale FX", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }
};
} // namespace

EditorSession::EditorSession (juce::AudioPluginInstance& p, double sampleRate, int blockSize, float scale,
                              juce::Point<int> topLeft)
    : instance (p)
{
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    window = std::make_unique<EditorWindow> (*editor, topLeft);
    // The plug-in keeps its aspect ratio and stores the scale it is given.
    editor->setSize (juce::roundToInt (900.0f * scale), juce::roundToInt (620.0f * scale));

    audio = std::make_unique<RealtimeAudio> (instance, sampleRate, blockSize);
    audio->startThread (juce::Thread::Priority::highest);
}

EditorSession::~EditorSession()
{
    audio.reset();
    window.reset();
    editor.reset();
    instance.releaseResources();
}
} // namespace host
