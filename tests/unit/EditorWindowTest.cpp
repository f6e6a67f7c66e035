/*
 * Drives the editor window the way a host does: opening and closing it over and over while rebuild
 * requests and posted updates are still pending, opening it at a stored "uiScale" that is clamped
 * to a range, storing the scale on resize so that the next editor opens at the same size even
 * after the state goes through XML, and keeping every control out of keyboard focus. In these
 * cases the content keeps its 900×620 design size and is scaled by a transform to the window's
 * width. The window size and the stored scale both follow from that one factor.
 */
#include "EditorTestSupport.h"

#include <optional>

using namespace editor_testing;

TEST (EditorWindow, OpensAndClosesRepeatedlyWhileRebuildsArePending)
{
    QuorvaleFXProcessor processor;

    for (int round = 0; round < 6; ++round)
    {
        {
            OpenEditor open (processor);
            ASSERT_NE (open.editor, nullptr);
            EXPECT_EQ (processor.getActiveEditor(), open.editor.get());
            // The content always has the design size, whatever the window's scale.
            EXPECT_EQ (open.content().getBounds(), juce::Rectangle<int> (0, 0, 900, 620));
            // Not on screen here, so the poll is stopped.
            EXPECT_FALSE (open.content().isTimerRunning());

            // Each change leaves a page rebuild request and the attachments'
            // posted updates pending; on every other round they are still
            // pending when the editor closes.
            testing_support::selectAlgorithms (processor, round % 11, round % 3 - 1);
            // Even rounds deliver the pending messages; odd rounds close the editor with them
            // still queued.
            if (round % 2 == 0)
                pumpMessages();
        }

        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        // A parameter change and a message pump after closing must reach no editor that has
        // already been deleted.
        testing_support::setParameter (processor, "algorithm", (float) ((round + 5) % 11));
        pumpMessages();
    }
}

TEST (EditorWindow, OpensAtTheStoredScaleClampedToItsRange)
{
    struct Case
    {
        std::optional<double> stored;
        int width, height;
    };

    // An absent value opens at scale 1; 0.5 is raised to 0.8 (720 = 900 × 0.8) and 3.0 is lowered
    // to 2.0; heights are 620 times the scale, so 0.85 gives 527.
    const Case cases[] = {
        {std::nullopt, 900, 620}, {1.5, 1350, 930}, {1.25, 1125, 775},
        {0.85, 765, 527},         {0.5, 720, 496},  {3.0, 1800, 1240},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored ? juce::String (*c.stored).toStdString() : "absent");
        QuorvaleFXProcessor processor;
        if (c.stored)
            processor.apvts.state.setProperty ("uiScale", *c.stored, nullptr);

        OpenEditor open (processor);
        EXPECT_EQ (open.editor->getWidth(), c.width);
        EXPECT_EQ (open.editor->getHeight(), c.height);

        // The content keeps its design size and is scaled to the width.
        const auto expectedScale = (float) c.width / 900.0f;
        const auto transform = open.content().getTransform();
        EXPECT_FLOAT_EQ (transform.mat00, expectedScale);
        EXPECT_FLOAT_EQ (transform.mat11, expectedScale);
        EXPECT_EQ (open.content().getWidth(), 900);
        // The clamped scale is written back into the state, so a stored 0.5 reads 0.8 afterwards.
        EXPECT_DOUBLE_EQ ((double) processor.apvts.state.getProperty ("uiScale"), (double) expectedScale);
    }
}

TEST (EditorWindow, ResizeStoresTheScaleForTheNextEditor)
{
    QuorvaleFXProcessor processor;

    {
        OpenEditor open (processor);
        open.editor->setSize (1000, 689);
        // 1000/900 is stored as a float, which widened to double reads 1.1111111640930176; 620
        // times that scale, rounded, gives the 689 height.
        EXPECT_DOUBLE_EQ ((double) processor.apvts.state.getProperty ("uiScale"), 1.1111111640930176);
        EXPECT_FLOAT_EQ (open.content().getTransform().mat00, 1000.0f / 900.0f);
    }

    // A stored state goes through XML, where the scale becomes text.
    juce::MemoryBlock stored;
    processor.getStateInformation (stored);
    QuorvaleFXProcessor restored;
    restored.setStateInformation (stored.getData(), (int) stored.getSize());

    // The same processor and one restored from XML text must both reopen at 1000×689.
    for (auto* p : {&processor, &restored})
    {
        OpenEditor reopened (*p);
        EXPECT_EQ (reopened.editor->getWidth(), 1000);
        EXPECT_EQ (reopened.editor->getHeight(), 689);
    }
}

TEST (EditorWindow, ControlsLeaveTheKeyboardFocusAlone)
{
    QuorvaleFXProcessor processor;
    OpenEditor open (processor);

    int controls = 0;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr ||
                dynamic_cast<juce::ComboBox*> (child) != nullptr)
            {
                ++controls;
                // Neither tabbing nor a click may take keyboard focus from the host.
                EXPECT_FALSE (child->getWantsKeyboardFocus()) << child->getName();
                EXPECT_FALSE (child->getMouseClickGrabsKeyboardFocus()) << child->getName();
            }
            visit (*child);
        }
    };
    visit (*open.editor);

    // 54 knobs, 14 buttons, 4 lists.
    EXPECT_EQ (controls, 54 + 14 + 4);
    EXPECT_FALSE (open.editor->getWantsKeyboardFocus());
}
