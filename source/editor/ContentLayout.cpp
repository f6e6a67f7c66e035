/*
 * Lays out and paints the content component at fixed pixel sizes. resized carves the bounds from
 * the top into the header, the slot row, the display band, the engine section and the lower band,
 * and layoutSection spreads each section's knobs into equal columns. The engine section holds only
 * the knobs of the algorithm chosen on the shown page, plus Blend on page 1 and Width, so resized
 * has to run again whenever the page or an algorithm changes. paint draws the background, the rule
 * under the header, the logo and the maker credit, positioned from the text's measured width.
 */
#include "Palette.h"
#include "PluginEditor.h"

using Content = QuorvaleFXEditor::Content;

namespace
{
// Shared by resized for the header band and by paint for the rule drawn just below it.
constexpr int headerHeight = 56;
const char* const makerCredit = "TAVRI AUDIO";

// Places the components side by side from the left of the area, each with its
// width and followed by its gap.
void placeRow (juce::Rectangle<int>& area, std::initializer_list<std::tuple<juce::Component*, int, int>> row)
{
    // Each gap is removed after its component, so a trailing gap of 0 leaves the rest of the area
    // untouched.
    for (const auto& [component, width, gap] : row)
    {
        component->setBounds (area.removeFromLeft (width));
        area.removeFromLeft (gap);
    }
}

} // namespace

void Content::resized()
{
    auto area = getLocalBounds();

    auto header = area.removeFromTop (headerHeight).reduced (16, 11);
    header.removeFromLeft (44); // the painted logo
    titleLabel.setBounds (header.removeFromLeft (122));
    versionLabel.setBounds (header.removeFromLeft (40).withSizeKeepingCentre (34, 16));

    // 52 + 6 + 72 + 6 + 62 + 6 + 64 = 268, so the four header buttons fill this strip exactly.
    auto headerButtons = header.removeFromRight (268);
    placeRow (headerButtons,
              {{&onButton, 52, 6}, {&freezeButton, 72, 6}, {&clearButton, 62, 6}, {&sporeButton, 64, 0}});

    // The preset strip needs 364 pixels of its 370-pixel width and is centred in what is left of
    // the header; jmin shrinks it to fit a narrower header.
    auto strip = header.withSizeKeepingCentre (juce::jmin (370, header.getWidth()), 28);
    placeRow (strip, {{&prevPresetButton, 26, 4},
                      {&presetNameButton, 168, 4},
                      {&nextPresetButton, 26, 8},
                      {&saveButton, 50, 4},
                      {&abButton, 30, 4},
                      {&copyButton, 40, 0}});

    auto slotRow = area.removeFromTop (42).reduced (16, 7);
    placeRow (slotRow, {{&slotAButton, 84, 4}, {&slotBButton, 84, 12}});
    // Both algorithm boxes get the same area, one placed over the other.
    const auto algorithmArea = slotRow.removeFromLeft (300);
    algorithmBox.setBounds (algorithmArea);
    algorithmBoxB.setBounds (algorithmArea);
    auto syncArea = slotRow.removeFromRight (150);
    syncLabel.setBounds (syncArea.removeFromLeft (36));
    syncBox.setBounds (syncArea);
    saveStatus.setBounds (slotRow.reduced (8, 0)); // the free stretch beneath the preset strip

    auto body = area.reduced (16, 0);

    body.removeFromTop (4);
    auto displayBand = body.removeFromTop (186);
    levelMeter.setBounds (displayBand.removeFromRight (40));
    displayBand.removeFromRight (8);
    visualizerView.setBounds (displayBand);

    body.removeFromTop (10);
    // The engine section follows the algorithm of the page being shown.
    const auto shown = page == 0 ? curAlgoA : curAlgoB;
    auto engineKnobs = getKnobsForAlgorithm (shown);
    // An algorithm with no knobs also leaves out Blend and Width, so only the ENGINE caption is
    // placed.
    if (!engineKnobs.empty())
    {
        if (page == 1)
            engineKnobs.push_back (&knobs[blendKnob]);
        engineKnobs.push_back (&knobs[widthKnob]);
    }
    layoutSection (engineLabel, engineKnobs, body.removeFromTop (140));

    body.removeFromTop (8);
    auto lower = body.removeFromTop (140);

    layoutSection (filterLabel, {&knobs[hpfKnob], &knobs[lpfKnob], &knobs[resoKnob]}, lower.removeFromLeft (250));

    lower.removeFromLeft (12);
    auto scaleColumn = lower.removeFromLeft (108);
    scaleColumn.removeFromTop (20);
    scaleLabel.setBounds (scaleColumn.removeFromTop (14));
    scaleColumn.removeFromTop (4);
    scaleBox.setBounds (scaleColumn.removeFromTop (26));

    lower.removeFromLeft (14);
    // Centred 80 x 58 block: Wet Only fills the top 26 pixels, and the lock sits 34 pixels down
    // and is 22 high, ending at 56.
    const auto buttonBlock = lower.removeFromRight (84).withSizeKeepingCentre (80, 58);
    wetOnlyButton.setBounds (buttonBlock.getX(), buttonBlock.getY(), 80, 26);
    lockButton.setBounds (buttonBlock.getX() + 12, buttonBlock.getY() + 34, 56, 22);
    lower.removeFromRight (6);

    // The output section takes whatever width remains after the filter, scale and button columns.
    layoutSection (outputLabel, {&knobs[mixKnob], &knobs[driftKnob], &knobs[inGainKnob], &knobs[outGainKnob]}, lower);
}

void Content::layoutSection (juce::Label& caption, const std::vector<ParamKnob*>& sectionKnobs,
                             juce::Rectangle<int> area)
{
    caption.setBounds (area.removeFromTop (16));
    if (sectionKnobs.empty())
        return;

    area.removeFromTop (4);
    const auto count = (int) sectionKnobs.size();
    // Columns are equal, with 8-pixel gaps. For width 250 and 3 knobs, (250 - 16) / 3 = 78, and
    // integer division can leave a few pixels unused at the right. The empty check above prevents
    // a division by zero.
    const auto columnWidth = (area.getWidth() - 8 * (count - 1)) / count;

    for (int i = 0; i < count; ++i)
    {
        auto column = area.removeFromLeft (columnWidth);
        // The caption takes the top 14 pixels of each column and the slider the rest.
        sectionKnobs[(size_t) i]->caption.setBounds (column.removeFromTop (14));
        sectionKnobs[(size_t) i]->slider.setBounds (column);
        if (i < count - 1)
            area.removeFromLeft (8);
    }
}

void Content::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (Palette::background);

    g.setColour (Palette::track);
    g.fillRect (0, headerHeight, getWidth(), 1);

    if (logoDrawable != nullptr)
        logoDrawable->drawWithin (g, {20.0f, 11.0f, 34.0f, 34.0f}, juce::RectanglePlacement::centred, 1.0f);

    const juce::Font creditFont (juce::FontOptions().withHeight (11.0f).withStyle ("Bold"));
    const auto textWidth = juce::GlyphArrangement::getStringWidth (creditFont, makerCredit);
    // Mark plus gap occupy 19 pixels before the text; with the extra 2 pixels, the text ends 22
    // pixels from the right edge.
    const auto markX = w - 20.0f - (textWidth + 2.0f + 19.0f);
    const auto textY = h - 22.0f;

    if (markDrawable != nullptr)
        markDrawable->drawWithin (g, {markX, textY + 0.5f, 13.0f, 13.0f}, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (Palette::textFaint);
    g.setFont (creditFont);
    // The text box is 6 pixels wider than the measured text, so the credit is not cut off or
    // squeezed.
    g.drawText (makerCredit, juce::Rectangle<float> (markX + 19.0f, textY, textWidth + 6.0f, 14.0f),
                juce::Justification::centredLeft, true);
}
