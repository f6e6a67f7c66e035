#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Two lamps ("OSC", "LIM") above a pair of peak bars on a -48..0 dB scale.
// Holds no logic: the content's timer writes the fields and asks it to
// repaint what changed. It paints itself opaque, so nothing behind it is
// painted again.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override = default;

    void paint (juce::Graphics& g) override;

    // Called by the content's timer after it set the fields: repaints the
    // lamps that switched and the parts of the bars that moved.
    void repaintChanges();

    float levelLeft = 0.0f;
    float levelRight = 0.0f;
    float holdLeft = 0.0f;
    float holdRight = 0.0f;
    bool oscillationLamp = false;
    bool limiterLamp = false;

    // Position of a linear gain on the meter's scale: 0 at -48 dB, 1 at 0 dB
    // and above, negative below the scale.
    static float scalePosition (float linearGain) noexcept;

private:
    struct Shown
    {
        float levelLeft, levelRight, holdLeft, holdRight;
        bool oscillationLamp, limiterLamp;
        int width, height;
    };

    struct Geometry
    {
        float lampArea, oscHeight;
        juce::Rectangle<float> panel; // behind the bars and their ticks
        float barsWidth;              // both bars and the gap between them
        juce::Rectangle<float> leftBar, rightBar;
    };

    Geometry getGeometry() const noexcept;

    // Where a bar's top is drawn for a level; none when the level draws no
    // bar.
    static std::optional<float> barTopOf (juce::Rectangle<float> bar, float level) noexcept;
    // The centre of the 2 unit high hold mark for a hold level; none when no
    // mark is drawn.
    static std::optional<float> holdMarkYOf (juce::Rectangle<float> bar, float hold) noexcept;

    void repaintBarChange (juce::Rectangle<float> bar, float levelBefore, float levelNow, float holdBefore,
                           float holdNow);

    void drawLamp (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, bool lit,
                   juce::Colour colour);
    void drawBar (juce::Graphics& g, juce::Rectangle<float> area, float level, float hold);

    Shown shown{};
    bool hasShown = false;
    juce::ColourGradient barGradient;
    juce::Rectangle<float> barGradientArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
