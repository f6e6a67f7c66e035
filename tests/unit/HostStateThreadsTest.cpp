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
} // namespace

TEST_F (HostStateThreads, StateCallsOnAWorkerWhileTheEditorLoadsPresetsTogglesAbAndTicks)
{
    auto& plugin = *processor;
    set ("mix", 0.9f);
    set ("algorithm", 5.0f);
    const auto other = testing_support::saveState (plugin);
    set ("mix", 0.2f);
    set ("algorithm", 2.0f);

    editor_testing::OpenEditor open (plugin);
    auto& content = open.content();

    std::atomic<bool> editorDone{false};
    std::atomic<int> workerRounds{0};

    // The host's worker: saves, restores another state, restores its own,
    // for as long as the editor is busy.
    std::thread worker (
        [&]
        {
            while (!editorDone.load())
            {
                const auto mine = testing_support::saveState (plugin);
                testing_support::loadState (plugin, other);
                testing_support::loadState (plugin, mine);
                ++workerRounds;
            }
        });

    // Meanwhile the user works in the editor on the message thread, until
    // the worker has made at least 20 rounds of state calls alongside.
    for (int i = 0; i < 120 || workerRounds.load() < 20; ++i)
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
}
