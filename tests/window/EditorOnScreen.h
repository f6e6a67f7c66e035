#pragma once

#include "EditorSession.h"
#include "PluginHost.h"
#include "XSession.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace window_testing
{
// Runs fn on the message thread and waits for its result. The tests run on a
// thread of their own so that the message thread stays free for the window
// system's events.
template <typename Fn>
auto onMessageThread (Fn fn) -> decltype (fn())
{
    using Result = decltype (fn());
    juce::WaitableEvent done;
    if constexpr (std::is_void_v<Result>)
    {
        juce::MessageManager::callAsync (
            [&]
            {
                fn();
                done.signal();
            });
        done.wait();
    }
    else
    {
        Result result{};
        juce::MessageManager::callAsync (
            [&]
            {
                result = fn();
                done.signal();
            });
        done.wait();
        return result;
    }
}

// Polls until the condition holds; false when it still does not after the
// timeout. The timeouts are generous: a busy machine only makes a wait longer.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 15000);

// The built bundle loaded as a DAW loads it, its editor open at scale 1 in a
// desktop window with audio running, and what the host sees of it.
class EditorOnScreen
{
public:
    explicit EditorOnScreen (juce::Point<int> windowTopLeft);
    ~EditorOnScreen();

    // An error text, empty once the editor is on the screen.
    juce::String open (const juce::File& bundle);

    // From the editor's 900 x 620 design units to the screen.
    juce::Point<int> toScreen (juce::Point<int> designPoint) const { return origin + designPoint; }
    juce::Rectangle<int> toScreen (juce::Rectangle<int> designArea) const { return designArea + origin; }

    // A parameter as the host shows it, by its name.
    juce::String parameterText (const juce::String& name);
    float parameterValue (const juce::String& name);
    // Host automation: sets a parameter's normalised value.
    void setParameter (const juce::String& name, float normalisedValue);

    // The preset name the plug-in stores with the host's project.
    juce::String storedPresetName();

private:
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    juce::Point<int> windowTopLeft;
    juce::Point<int> origin;
    host::PluginHost pluginHost;
    std::unique_ptr<host::EditorSession> session;
};
} // namespace window_testing
