#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace window_testing
{
// A top-level window on the X display, in screen pixels.
struct ScreenWindow
{
    juce::String id;
    juce::Rectangle<int> bounds;
};

// The X display the window tests run on, driven from outside the process as a
// user's devices are: pointer and keyboard through xdotool (the X server's
// XTEST extension, so every click and key goes the whole way through the
// server into the plug-in's own event handling), pictures of the screen
// through ImageMagick's import. Safe to use from any thread but the message
// thread, which must stay free to handle the events.
class XSession
{
public:
    // Why the tests cannot run here (no display, a tool missing); empty when
    // they can.
    static juce::String findProblem();

    void moveTo (juce::Point<int> screenPoint);
    void click (juce::Point<int> screenPoint);
    // xdotool key names such as "Return", "Escape" or "ctrl+a".
    void pressKey (const juce::String& keyName);
    void type (const juce::String& text);

    // The visible top-level windows whose name is exactly `name`.
    std::vector<ScreenWindow> findWindows (const juce::String& name);

    juce::Image capture (juce::Rectangle<int> screenArea);
};
} // namespace window_testing
