/*
 * Configures the editor's parameter knobs and the page that shows the knobs of one algorithm slot
 * at a time. setupKnob styles each slider and caption, and attaches only the knobs that are not
 * per slot. rebindAttachments binds knobs to their parameter id plus pageSuffix(), and
 * assignValueFormatters must then run again to replace the parameter's own text conversions with
 * the display format chosen by id. updatePage reads both algorithm parameters, shows only the
 * knobs of the page's algorithm using the index ranges in firstKnobOf, and rebuilds the sync box's
 * attachment for that slot.
 */
#include "Palette.h"
#include "PluginEditor.h"

#include "engine/AlgorithmTable.h"

#include <cmath>
#include <cstring>

using Content = QuorvaleFXEditor::Content;

namespace
{
// How a knob's value reads in its text box; assignValueFormatters holds the conversion each one
// uses.
enum class ValueFormat
{
    hundredths,
    wholeNumber,
    oneDecimal,
};

// Fractions show as percentages; these amounts show as whole numbers.
const char* const wholeNumberIds[] = {"time",       "hpf",       "lpf",     "glut_size",   "glut_density",
                                      "glut_pitch", "bc_slices", "bc_rate", "bc_pitchvar", "gl_window",
                                      "gl_pitch",   "po_pitch",  "am_rate", "am_pitchvar", "gh_delay",
                                      "gh_pitch",   "sl_rate",   "sl_pitch"};
const char* const oneDecimalIds[] = {"in_gain", "out_gain"};

// A linear search by string content: the ids are C strings, and comparing pointers would miss
// equal text.
bool contains (const char* const* ids, size_t count, const char* id)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp (ids[i], id) == 0)
            return true;
    return false;
}

// Ids in neither list fall back to hundredths, shown as a percentage number.
ValueFormat formatOf (const char* paramId)
{
    if (contains (wholeNumberIds, std::size (wholeNumberIds), paramId))
        return ValueFormat::wholeNumber;
    if (contains (oneDecimalIds, std::size (oneDecimalIds), paramId))
        return ValueFormat::oneDecimal;
    return ValueFormat::hundredths;
}

// Knob index ranges per algorithm row, with the end excluded: row k owns knobs firstKnobOf[k] up
// to firstKnobOf[k + 1] - 1. So row 0 owns knobs 0–3 and row 1 owns knobs 4–8, and the last entry
// closes the last row.
constexpr int firstKnobOf[numAlgorithmRows + 1] = {0, 4, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45};
} // namespace

juce::String findParamTooltip (const char* paramId)
{
    // Returns an empty string for a null or unknown id; the first row that holds the id wins.
    if (paramId == nullptr)
        return {};

    for (const auto& row : algorithmTable)
        for (int i = 0; i < row.numParams; ++i)
            if (row.params[i].id != nullptr && std::strcmp (row.params[i].id, paramId) == 0)
                return row.params[i].tooltip.toString();

    return {};
}

void Content::setupKnob (ParamKnob& knob, const char* paramId, const juce::String& captionText,
                         const juce::String& tooltip, bool perSlot)
{
    knob.paramId = paramId;
    knob.perSlot = perSlot;

    auto& slider = knob.slider;

    // Added first: the value box takes its colours from the look-and-feel in
    // force when the slider makes it, and only the content's one hides the
    // box outline.
    addAndMakeVisible (slider);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 14);
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    slider.setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);

    if (tooltip.isNotEmpty())
        slider.setTooltip (tooltip);

    // Double-click restores the default, converted from the normalised 0–1 range to the slider's
    // real value; a missing parameter leaves double-click off.
    if (auto* parameter = processor.apvts.getParameter (paramId))
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

    auto& caption = knob.caption;
    caption.setText (captionText, juce::dontSendNotification);
    caption.setFont (juce::Font (juce::FontOptions().withHeight (10.0f).withStyle ("Bold")));
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, Palette::textFaint);
    addAndMakeVisible (caption);

    // Per-slot knobs get no attachment here, because their parameter id needs the page suffix that
    // rebindAttachments adds.
    if (!perSlot)
        knob.attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, paramId, slider);
}

std::vector<ParamKnob*> Content::getKnobsForAlgorithm (int algorithmIndex)
{
    std::vector<ParamKnob*> result;
    // An index out of range, such as -1 for slot B set to off, yields no knobs.
    if (algorithmIndex < 0 || algorithmIndex >= numAlgorithmRows)
        return result;

    for (int k = firstKnobOf[algorithmIndex]; k < firstKnobOf[algorithmIndex + 1]; ++k)
        result.push_back (&knobs[(size_t) k]);
    return result;
}

void Content::rebindAttachments()
{
    const auto suffix = pageSuffix();

    const auto rebind = [&] (ParamKnob& knob)
    {
        // The old binding goes first, so a slider never drives two parameters.
        knob.attachment.reset();
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.apvts, juce::String (knob.paramId) + suffix, knob.slider);
    };

    // Every algorithm's knobs are rebound, not only those on the shown page, so hidden knobs also
    // follow the current slot.
    for (int algorithm = 0; algorithm < numAlgorithmRows; ++algorithm)
        for (auto* knob : getKnobsForAlgorithm (algorithm))
            rebind (*knob);

    rebind (knobs[widthKnob]);

    assignValueFormatters();
}

void Content::assignValueFormatters()
{
    // A new attachment installs the parameter's own text conversions, so this
    // runs after every rebinding.
    for (auto& knob : knobs)
    {
        auto& slider = knob.slider;

        // Example: with hundredths, 0.37 shows as 37 and typing 37 sets 0.37; with whole numbers,
        // 12.6 shows as 13.
        switch (formatOf (knob.paramId))
        {
            case ValueFormat::hundredths:
                slider.textFromValueFunction = [] (double value)
                { return juce::String ((juce::int64) std::round (value * 100.0)); };
                slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
                break;

            case ValueFormat::wholeNumber:
                slider.textFromValueFunction = [] (double value)
                { return juce::String ((juce::int64) std::round (value)); };
                slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue(); };
                slider.setNumDecimalPlacesToDisplay (0);
                break;

            case ValueFormat::oneDecimal:
                slider.textFromValueFunction = [] (double value) { return juce::String (value, 1); };
                slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue(); };
                break;
        }

        // Redraws the shown text with the new conversion at once.
        slider.updateText();
    }
}

void Content::updatePage()
{
    const auto& apvts = processor.apvts;
    curAlgoA = (int) apvts.getRawParameterValue ("algorithm")->load();
    // The raw value of algorithm_b is one above the row index, so 0 becomes -1 and shows as OFF.
    curAlgoB = (int) apvts.getRawParameterValue ("algorithm_b")->load() - 1;

    const auto slotText = [] (const char* prefix, int algorithm, const char* none)
    {
        return juce::String (prefix) +
               (algorithm >= 0 && algorithm < numAlgorithmRows ? algorithmTable[algorithm].name : none);
    };
    slotAButton.setButtonText (slotText ("A: ", curAlgoA, "?"));
    slotBButton.setButtonText (slotText ("B: ", curAlgoB, "OFF"));

    slotAButton.setToggleState (page == 0, juce::dontSendNotification);
    slotBButton.setToggleState (page == 1, juce::dontSendNotification);
    algorithmBox.setVisible (page == 0);
    algorithmBoxB.setVisible (page == 1);

    // Any page other than 0 shows slot B.
    const auto shown = page != 0 ? curAlgoB : curAlgoA;
    const auto hasAlgorithm = shown >= 0 && shown < numAlgorithmRows;

    // All algorithm knobs are hidden first and then only the shown algorithm's knobs are made
    // visible, so a page switch never leaves the previous slot's knobs showing.
    for (int algorithm = 0; algorithm < numAlgorithmRows; ++algorithm)
        for (auto* knob : getKnobsForAlgorithm (algorithm))
        {
            knob->slider.setVisible (false);
            knob->caption.setVisible (false);
        }

    for (auto* knob : getKnobsForAlgorithm (shown))
    {
        knob->slider.setVisible (true);
        knob->caption.setVisible (true);
    }

    // Width shows whenever the slot has an algorithm; blend shows only on page B, and only with an
    // algorithm.
    for (auto [k, visible] :
         {std::pair<int, bool> (widthKnob, hasAlgorithm), std::pair<int, bool> (blendKnob, page == 1 && hasAlgorithm)})
    {
        knobs[(size_t) k].slider.setVisible (visible);
        knobs[(size_t) k].caption.setVisible (visible);
    }

    visualizerView.descriptionText = hasAlgorithm ? algorithmTable[shown].description.toString() : juce::String();
    visualizerView.offText = hasAlgorithm
                                 ? juce::String()
                                 : juce::String::fromUTF8 (u8"SLOT B: OFF — アルゴリズムを選ぶと A→B 直列チェーン");

    // The old sync attachment is dropped before a new one binds the box, so the box never drives
    // two parameters; the new one targets the sync id plus this page's suffix.
    syncAttachment.reset();
    const auto* syncId = hasAlgorithm ? algorithmTable[shown].syncParamId : nullptr;
    syncLabel.setVisible (syncId != nullptr);
    syncBox.setVisible (syncId != nullptr);
    if (syncId != nullptr)
        syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processor.apvts, juce::String (syncId) + pageSuffix(), syncBox);

    sporeButton.setEnabled (hasAlgorithm);

    // Layout runs again because the set of visible knobs and controls has changed.
    resized();
    repaint();
}
