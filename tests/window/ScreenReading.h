#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the window tests read from pictures of the screen: where a menu's
// items and a dialog's fields are, which item carries a tick, and whether a
// coloured text is shown. Everything is found relative to the picture's own
// background colour, so the readers work for light and dark looks alike.
namespace window_testing
{
// The most frequent colour of the picture.
juce::Colour findBackground (const juce::Image& picture);

bool samePixels (const juce::Image& a, const juce::Image& b);

// True when something stands out from the picture's background: a text, an
// outline. A window not yet painted shows none.
bool showsInk (const juce::Image& picture);

// The items of a picture of a popup menu, top to bottom, as the row ranges
// their text and marks cover. A highlighted item counts as one row.
std::vector<juce::Range<int>> findMenuRows (const juce::Image& menu);

// The indices of rows that carry a mark left of where the other rows' text
// begins: the tick of the current item.
std::vector<int> findTickedRows (const juce::Image& menu, const std::vector<juce::Range<int>>& rows);

// Where to click in a picture of a dialog with a text field, a list box and a
// row of buttons beneath them, in the picture's coordinates.
struct DialogParts
{
    juce::Point<int> textField;
    juce::Point<int> listBox;
    std::vector<juce::Point<int>> buttons; // left to right
};

// False when the picture does not show such a dialog.
bool findDialogParts (const juce::Image& dialog, DialogParts& parts);

// The number of pixels close to the colour in hue and strength, as the
// anti-aliased strokes of a text in that colour are.
int countPixelsNear (const juce::Image& picture, juce::Colour colour);
} // namespace window_testing
