#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A short line of text that the editor shows for a few seconds, such as why a
// preset was not saved. It lives inside the editor: the only dialog of the
// plug-in is "Save Preset", which has already closed when the result is known.
class StatusNote : public juce::Label, private juce::Timer
{
public:
    static constexpr int shownMs = 6000;

    StatusNote();

    // Shows the text for shownMs; an empty text hides the note at once.
    void show (const juce::String& text);

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusNote)
};
