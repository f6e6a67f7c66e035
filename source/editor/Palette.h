#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's shared colours. Everything the editor draws takes its colours
// from here, so the light theme stays consistent across components.
struct Palette
{
    static inline const juce::Colour background{0xffffffff};
    static inline const juce::Colour border{0xffdee2e6};
    static inline const juce::Colour textFaint{0xffadb5bd};
    static inline const juce::Colour orange{0xffe07856};
    static inline const juce::Colour panel{0xfff1f3f5};
    static inline const juce::Colour accent{0xff2b8a7e};
    static inline const juce::Colour text{0xff212529};
    static inline const juce::Colour accentDark{0xff1e6a60};
    static inline const juce::Colour orangeLight{0xffe8a87c};
    static inline const juce::Colour accentLight{0xff63c7b8};
    static inline const juce::Colour hover{0xfff8f9fa};
    static inline const juce::Colour accentTint{0x142b8a7e};
    static inline const juce::Colour track{0xffe9ecef};
    static inline const juce::Colour textMuted{0xff868e96};

    // A colour given as 0xrrggbb, at an opacity from 0 to 1.
    static juce::Colour rgbAt (juce::uint32 rgb, float alpha) { return juce::Colour (rgb).withAlpha (alpha); }
};
