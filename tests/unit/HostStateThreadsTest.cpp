// Hosts may save or restore the state off their user-interface thread (some
// autosave from a worker) while the editor is open and the user loads presets.
// Run under ThreadSanitizer (scripts/test.sh --tsan) this proves the state
// calls, the presets and the editor never touch the live tree at once.
#include "EditorTestSupport.h"
#include "PresetTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
class HostStateThreads : public preset_testing::UserPresetFolderTest
{
};

juce::MemoryBlock saveState (QuorvaleFXProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

TEST_F (HostStateThreads, StateCallsOnAWorkerWhileTheEditorLoadsPresetsTogglesAbAndTicks)
{
    auto& plugin = *processor;
    set ("mix", 0.9f);
    set ("algorithm", 5.0f);
    const auto other = saveState (plugin);
    set ("mix", 0.2f);
    set ("algorithm", 2.0f);

    editor_testing::OpenEditor open (plugin);
    auto& content = open.content();

    std::atomic<bool> editorDone{false};
    std::atomic<int> workerRounds{0};

    // The host's worker: saves, restores another state, restores its own.
    std::thread worker (
        [&]
        {
            while (!editorDone.load() || workerRounds.load() < 20)
            {
                const auto mine = saveState (plugin);
                plugin.setStateInformation (other.getData(), (int) other.getSize());
                plugin.setStateInformation (mine.getData(), (int) mine.getSize());
                ++workerRounds;
            }
        });

    // Meanwhile the user works in the editor on the message thread.
    for (int i = 0; i < 120; ++i)
    {
        content.stepPreset (i % 3 == 0 ? -1 : 1);
        content.abButton.onClick();
        if (i % 4 == 0)
            content.copyButton.onClick();

        content.lockButton.setToggleState (i % 2 == 0, juce::dontSendNotification);
        content.lockButton.onClick();
        open.editor->setSize (900 + (i % 7) * 40, 620);

        if (i % 30 == 0)
        {
            manager().savePreset ("Worker " + juce::String (i), "Live");
            content.refreshPresetDisplay();
        }

        content.timerCallback();
        editor_testing::pumpMessages();
    }

    editorDone = true;
    worker.join();

    // Whatever interleaving happened, the live tree is a whole state again.
    const auto& state = plugin.apvts.state;
    EXPECT_TRUE (state.hasType ("PARAMS"));
    EXPECT_EQ (state.getNumChildren(), plugin.getParameters().size());

    content.timerCallback();
    EXPECT_EQ (content.presetNameButton.getButtonText(), manager().getCurrentPresetName());
    EXPECT_EQ (content.abButton.getButtonText(), manager().isB ? "B" : "A");
    EXPECT_GE (workerRounds.load(), 20);
}
