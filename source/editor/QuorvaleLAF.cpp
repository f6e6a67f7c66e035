/*
 * Gives the editor its light theme: the constructor maps JUCE colour ids to Palette entries, and
 * the overrides draw buttons, combo boxes, value box fonts and rotary knobs. Buttons and combo
 * boxes share a 5 unit corner radius and a 1 unit outline inset by half a unit, which keeps the
 * stroke inside the bounds. drawRotarySlider layers a full track arc, the value arc, an optional
 * drift arc and a pointer, then adds swaying strands while the knob is held; their motion comes
 * from animationPhase, which these methods only read.
 */
#include "Palette.h"
#include "PluginEditor.h"

#include <cmath>

using QuorvaleLAF = QuorvaleFXEditor::QuorvaleLAF;

namespace
{
// Curved joints and rounded ends, used for every knob stroke.
juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

QuorvaleLAF::QuorvaleLAF()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Label::textColourId, Palette::textMuted);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, Palette::background);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, Palette::background);
    setColour (juce::ComboBox::outlineColourId, Palette::border);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::arrowColourId, Palette::textMuted);
    setColour (juce::PopupMenu::backgroundColourId, Palette::background);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accentTint);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::accent);
    setColour (juce::TextButton::buttonColourId, Palette::background);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::textMuted);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::TooltipWindow::backgroundColourId, Palette::background);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::border);
    setColour (juce::AlertWindow::backgroundColourId, Palette::background);
    setColour (juce::AlertWindow::textColourId, Palette::text);
    setColour (juce::TextEditor::backgroundColourId, Palette::hover);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::border);
}

void QuorvaleLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto on = button.getToggleState();

    // The colour the button passes in is ignored: a button that is on is filled and outlined in
    // accent, otherwise hovering only lightens the fill and darkens the outline.
    const auto fill = on ? Palette::accent : (highlighted ? Palette::hover : Palette::background);
    const auto outline = on ? Palette::accent : (highlighted ? Palette::textFaint : Palette::border);

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 5.0f, 1.0f);

    // A button that is on shows no pressed overlay.
    if (down && !on)
    {
        g.setColour (Palette::accentTint);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    }
}

juce::Font QuorvaleLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font grows at 0.45 of the button height up to 13: a 24 high button gets 10.8, and
    // anything from about 29 up gets 13.
    return juce::FontOptions().withHeight (juce::jmin (0.45f * (float) buttonHeight, 13.0f)).withStyle ("Bold");
}

void QuorvaleLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (Palette::background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    g.setColour (box.hasKeyboardFocus (false) ? Palette::accent : Palette::border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 5.0f, 1.0f);

    // The arrow lives in the rightmost 20 units, or the whole width of a narrower box, inset 4
    // units each side, so it is 12 units wide on a normal box.
    const auto zone = juce::jmin (w, 20.0f);
    const auto x0 = w - zone + 4.0f;
    const auto y0 = 4.0f;
    const auto arrowWidth = juce::jmax (0.0f, zone - 8.0f);
    const auto arrowHeight = juce::jmax (0.0f, h - 8.0f);
    // centreY works out to h / 2; on a 24 high box the chevron runs from y 10 down to 15 at its
    // middle and back to 10.
    const auto centreY = y0 + arrowHeight / 2.0f;

    juce::Path arrow;
    arrow.startNewSubPath (x0, centreY - 2.0f);
    arrow.lineTo (x0 + arrowWidth / 2.0f, centreY + 3.0f);
    arrow.lineTo (x0 + arrowWidth, centreY - 2.0f);

    g.setColour (Palette::textMuted);
    g.strokePath (arrow, juce::PathStrokeType (1.4f));
}

juce::Font QuorvaleLAF::getComboBoxFont (juce::ComboBox&) { return juce::FontOptions().withHeight (13.0f); }

juce::Font QuorvaleLAF::getLabelFont (juce::Label& label)
{
    // A knob's value box scales with its height; every other label keeps the
    // font the content gave it.
    if (label.findParentComponentOfClass<juce::Slider>() != nullptr)
        return juce::FontOptions().withHeight (0.85f * (float) label.getHeight());

    return label.getFont();
}

void QuorvaleLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A 4 unit margin on each side and a radius of 0.45 of the smaller remaining side: a 60 x 60
    // knob gets a 52 unit square, its centre 30 units in, and a radius of 23.4.
    const auto rw = (float) juce::jmax (0, width - 8);
    const auto rh = (float) juce::jmax (0, height - 8);
    const juce::Point<float> centre ((float) x + 4.0f + rw / 2.0f, (float) y + 4.0f + rh / 2.0f);
    const auto radius = 0.45f * juce::jmin (rw, rh);

    // Positions from 0 to 1 map linearly onto the rotary range; the value, the drift end and the
    // strands are all placed through this mapping.
    const auto angleOf = [&] (float position)
    { return rotaryStartAngle + position * (rotaryEndAngle - rotaryStartAngle); };
    const auto valueAngle = angleOf (sliderPos);

    const auto strokeArc = [&] (float fromAngle, float toAngle, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
        g.setColour (colour);
        g.strokePath (arc, roundStroke (3.5f));
    };

    strokeArc (rotaryStartAngle, rotaryEndAngle, Palette::track);

    // At 0.001 or less only the grey track is drawn.
    if (sliderPos > 0.001f)
        strokeArc (rotaryStartAngle, valueAngle, Palette::accent);

    // Where the drift has moved the parameter in the last block.
    const auto drift = (float) static_cast<double> (slider.getProperties().getWithDefault ("driftDelta", 0.0));
    // driftDelta is taken in the same 0 to 1 units as sliderPos; a missing property counts as 0,
    // and below 0.002 nothing is drawn.
    if (std::abs (drift) > 0.002f)
    {
        const auto driftAngle = angleOf (juce::jlimit (0.0f, 1.0f, sliderPos + drift));
        // The drift end is clamped to the track, and jmin and jmax order the two angles, so the
        // arc is drawn whichever way the drift points.
        strokeArc (juce::jmin (valueAngle, driftAngle), juce::jmax (valueAngle, driftAngle),
                   Palette::accentLight.withAlpha (0.6f));
    }

    juce::Path pointer;
    // The pointer runs from 9 units inside the arc to 1 unit beyond it, crossing the track.
    pointer.startNewSubPath (centre.getPointOnCircumference (radius - 9.0f, valueAngle));
    pointer.lineTo (centre.getPointOnCircumference (radius + 1.0f, valueAngle));
    g.setColour (Palette::accent);
    g.strokePath (pointer, roundStroke (2.5f));

    if (slider.isMouseButtonDown())
    {
        g.setColour (Palette::accentLight.withAlpha (0.35f));
        const auto phase = animationPhase;

        for (int i = 0; i < 3; ++i)
        {
            const auto fi = (float) i;
            const auto sway = std::sin (1.7f * fi + phase);
            const auto swing = std::sin (2.3f * fi + 1.3f * phase);
            // The three strands start 2.1, 4.2 and 6.3 radians ahead of the pointer, the last
            // nearly a full turn and so close to the pointer itself, each swaying by up to 0.35
            // radians as the phase moves.
            const auto base = valueAngle + 2.1f * (fi + 1.0f) + 0.35f * sway;

            juce::Path strand;
            strand.startNewSubPath (centre.getPointOnCircumference (radius + 2.0f, base));
            // Each strand bends from 2 units outside the arc to an end 6 to 12 units outside it,
            // turned by up to 0.4 radians.
            strand.quadraticTo (centre.getPointOnCircumference (radius + 7.0f, base + 0.25f * swing),
                                centre.getPointOnCircumference (radius + 9.0f + 3.0f * swing, base + 0.4f * swing));
            g.strokePath (strand, roundStroke (1.2f));
        }
    }
}
