#pragma once

#include "TestSupport.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace juce::detail
{
// JUCE's own message pump step (the message thread's run loop body).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace editor_testing
{
// Delivers every message posted so far (asynchronous calls, button clicks),
// as the host's message loop would.
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// A processor with its editor open, as the host makes them.
struct OpenEditor
{
    explicit OpenEditor (QuorvaleFXProcessor& p)
        : processor (p), editor (dynamic_cast<QuorvaleFXEditor*> (p.createEditorIfNeeded()))
    {
    }

    QuorvaleFXEditor::Content& content() { return editor->getContent(); }

    QuorvaleFXProcessor& processor;
    std::unique_ptr<QuorvaleFXEditor> editor;
};

inline bool isShownKnob (const ParamKnob& knob) { return knob.slider.isVisible() && knob.caption.isVisible(); }
} // namespace editor_testing
