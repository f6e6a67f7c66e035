/*
 * Reads pictures of the screen against their own most frequent colour: a pixel counts as ink when
 * its summed red, green and blue difference from that colour exceeds inkThreshold. Menu rows come
 * from scanning each line inside an inset for any ink and joining adjacent ink lines into ranges.
 * Ticked rows are then the ranges whose leftmost ink lies well left of the median left edge.
 * Dialog parts come from lines inked almost all the way across (field edges) and, below them,
 * lines crossed by two or more long ink runs (buttons). Each public reader finds the background
 * itself, so they share no state and need no call order.
 */
#include "ScreenReading.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace window_testing
{
namespace
{
// Anti-aliasing and colour rounding stay well below this; text and outlines
// stand well above it.
constexpr int inkThreshold = 60;

// Sum of absolute channel differences, alpha ignored, so the result lies in 0..765; white against
// grey 128 gives 127 * 3 = 381.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen()) +
           std::abs ((int) a.getBlue() - (int) b.getBlue());
}

bool isInk (const juce::Image::BitmapData& pixels, int x, int y, juce::Colour background)
{
    // Strictly greater: a pixel 20 off in every channel (60) is background, one 21 off (63) is
    // ink.
    return distance (pixels.getPixelColour (x, y), background) > inkThreshold;
}

// Consecutive values of `rows` (sorted) joined into ranges.
std::vector<juce::Range<int>> joinRows (const std::vector<int>& rows)
{
    std::vector<juce::Range<int>> ranges;
    for (const auto y : rows)
    {
        // A value equal to the last range's end extends it, so 5, 6, 7, 10 becomes [5, 8) and [10,
        // 11).
        if (!ranges.empty() && ranges.back().getEnd() == y)
            ranges.back().setEnd (y + 1);
        else
            ranges.push_back ({y, y + 1});
    }
    return ranges;
}

// Runs of ink along one row that are at least minimumLength long.
std::vector<juce::Range<int>> findInkRuns (const juce::Image::BitmapData& pixels, int y, juce::Colour background,
                                           int minimumLength)
{
    std::vector<juce::Range<int>> runs;
    int start = -1;
    // The loop runs one past the last column, where ink is forced false, so a run touching the
    // right edge is still closed and measured.
    for (int x = 0; x <= pixels.width; ++x)
    {
        const auto ink = x < pixels.width && isInk (pixels, x, y, background);
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0)
        {
            // With minimumLength 20, ink from x = 10 through 29 closes at x = 30 and is kept, as
            // 30 - 10 = 20.
            if (x - start >= minimumLength)
                runs.push_back ({start, x});
            start = -1;
        }
    }
    return runs;
}
} // namespace

juce::Colour findBackground (const juce::Image& picture)
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    // Keyed by full ARGB, so colours differing only in alpha are counted apart; on a tie
    // max_element keeps the first, i.e. the smallest ARGB value.
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            ++counts[pixels.getPixelColour (x, y).getARGB()];

    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    // A picture with no pixels yields a default-constructed Colour.
    return most == counts.end() ? juce::Colour() : juce::Colour (most->first);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Pictures that are invalid or differ in size compare unequal; colours are compared with their
    // alpha.
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}

bool showsInk (const juce::Image& picture)
{
    const auto background = findBackground (picture);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (isInk (pixels, x, y, background))
                return true;
    return false;
}

std::vector<juce::Range<int>> findMenuRows (const juce::Image& menu)
{
    // The menu's outline and the margins of a highlighted item stay out of
    // the scan.
    constexpr int inset = 4;
    const auto background = findBackground (menu);
    const juce::Image::BitmapData pixels (menu, juce::Image::BitmapData::readOnly);

    std::vector<int> inkRows;
    // A picture of 8 pixels or fewer in either direction yields no rows.
    for (int y = inset; y < pixels.height - inset; ++y)
        for (int x = inset; x < pixels.width - inset; ++x)
            if (isInk (pixels, x, y, background))
            {
                // One ink pixel is enough to mark the line, so the rest of it is skipped.
                inkRows.push_back (y);
                break;
            }

    auto rows = joinRows (inkRows);
    // Ranges of one or two lines are dropped.
    rows.erase (std::remove_if (rows.begin(), rows.end(), [] (auto r) { return r.getLength() < 3; }), rows.end());
    return rows;
}

std::vector<int> findTickedRows (const juce::Image& menu, const std::vector<juce::Range<int>>& rows)
{
    constexpr int inset = 4;
    const auto background = findBackground (menu);
    const juce::Image::BitmapData pixels (menu, juce::Image::BitmapData::readOnly);

    std::vector<int> leftEdges;
    for (const auto row : rows)
    {
        // The right bound of the scan shrinks to the best left edge found so far, so later lines
        // only look further left; a row with no ink keeps the picture width.
        auto left = pixels.width;
        for (int y = row.getStart(); y < row.getEnd(); ++y)
            for (int x = inset; x < left; ++x)
                if (isInk (pixels, x, y, background))
                    left = x;
        leftEdges.push_back (left);
    }

    auto sorted = leftEdges;
    std::sort (sorted.begin(), sorted.end());
    // The median, taking the upper middle for an even count: edges 30, 30, 12, 30 sort to 12, 30,
    // 30, 30 and give 30; 12 < 30 - 6, so only row 2 is ticked.
    const auto usual = sorted.empty() ? 0 : sorted[sorted.size() / 2];

    std::vector<int> ticked;
    for (size_t i = 0; i < leftEdges.size(); ++i)
        if (leftEdges[i] < usual - 6)
            ticked.push_back ((int) i);
    return ticked;
}

bool findDialogParts (const juce::Image& dialog, DialogParts& parts)
{
    const auto background = findBackground (dialog);
    const juce::Image::BitmapData pixels (dialog, juce::Image::BitmapData::readOnly);
    const auto w = pixels.width;

    // The fields span the middle of the dialog: a text field underlined, a
    // list box outlined. Rows that are ink all the way across are their edges.
    const auto spanStart = w / 10 + 4;
    const auto spanEnd = w - w / 10 - 4;
    std::vector<int> edgeRows;
    for (int y = 3; y < pixels.height - 3; ++y)
    {
        int ink = 0;
        for (int x = spanStart; x < spanEnd; ++x)
            ink += isInk (pixels, x, y, background) ? 1 : 0;
        if (ink * 100 >= (spanEnd - spanStart) * 95)
            edgeRows.push_back (y);
    }

    const auto edges = joinRows (edgeRows);
    // The first band is taken as the text field's underline and the next two as the list box's top
    // and bottom outline.
    if (edges.size() < 3)
        return false;

    // Ten pixels above the underline's top, at the horizontal centre.
    parts.textField = {w / 2, edges[0].getStart() - 10};
    // Half way between the list box's top band end and bottom band start: bands [130, 132) and
    // [300, 302) give y = 216.
    parts.listBox = {w / 2, (edges[1].getEnd() + edges[2].getStart()) / 2};

    // Beneath them the buttons: rows crossed by two or more outlines.
    std::vector<int> buttonRows;
    std::vector<juce::Range<int>> buttonRuns;
    for (int y = edges[2].getEnd() + 2; y < pixels.height - 3; ++y)
    {
        const auto runs = findInkRuns (pixels, y, background, 20);
        if (runs.size() >= 2)
        {
            // Button positions come from the first qualifying line only; later lines just widen
            // the vertical span.
            if (buttonRows.empty())
                buttonRuns = runs;
            buttonRows.push_back (y);
        }
    }
    if (buttonRows.size() < 2)
        return false;

    // Midpoint of the first and last qualifying lines, which need not be adjacent.
    const auto middle = (buttonRows.front() + buttonRows.back()) / 2;
    parts.buttons.clear();
    for (const auto run : buttonRuns)
        parts.buttons.push_back ({(run.getStart() + run.getEnd()) / 2, middle});
    return true;
}

int countPixelsNear (const juce::Image& picture, juce::Colour colour)
{
    // A stroke's pixel is the background blended towards the colour: project
    // it onto that blend and keep it when it lies close to the line and at
    // least half way along.
    const auto background = findBackground (picture);
    const float bg[] = {background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue()};
    const float towards[] = {colour.getFloatRed() - bg[0], colour.getFloatGreen() - bg[1],
                             colour.getFloatBlue() - bg[2]};
    const auto length2 = towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2];
    // A colour equal to the background in RGB gives no direction to project onto, so nothing is
    // counted.
    if (length2 <= 0.0f)
        return 0;

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto p = pixels.getPixelColour (x, y);
            const float d[] = {p.getFloatRed() - bg[0], p.getFloatGreen() - bg[1], p.getFloatBlue() - bg[2]};
            // along is 0 at the background and 1 at the colour; off is the L1 distance from that
            // line. On white with red as colour, towards is (0, -1, -1): pixel (1, 0.4, 0.4) gives
            // along 0.6 and off 0 and counts, pixel (1, 0.7, 0.7) gives along 0.3 and does not.
            const auto along = (d[0] * towards[0] + d[1] * towards[1] + d[2] * towards[2]) / length2;
            float off = 0.0f;
            for (int c = 0; c < 3; ++c)
                off += std::abs (d[c] - along * towards[c]);
            if (along >= 0.5f && along <= 1.1f && off < 0.1f)
                ++count;
        }
    return count;
}
} // namespace window_testing
