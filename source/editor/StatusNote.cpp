/*
 * A bold orange label that ignores the mouse, shows a message, and hides itself through its own
 * timer after shownMs.
 */
#include "StatusNote.h"

#include "Palette.h"

StatusNote::StatusNote()
{
    setFont (juce::Font (juce::FontOptions().withHeight (10.5f).withStyle ("Bold")));
    setColour (juce::Label::textColourId, Palette::orange);
    setJustificationType (juce::Justification::centredLeft);
    setInterceptsMouseClicks (false, false);
}

void StatusNote::show (const juce::String& text)
{
    setText (text, juce::dontSendNotification);
    setVisible (text.isNotEmpty());

    // Starting the timer again on each new text gives a newer message its full time.
    if (text.isNotEmpty())
        startTimer (shownMs);
    else
        stopTimer();
}

void StatusNote::timerCallback() { show ({}); }
