/*
 * Keeps one byte per 16-pixel tile, plus a count of marked tiles, so emptiness and fullness answer
 * at once. Marks come from pixel rectangles or from another mask of the same grid. Two queries
 * read them back as rectangles: getCover gives a few loose ones to repaint, and getMarkedWithin
 * gives exact ones to clip to. Both walk tile rows with forEachRun and stack matching runs of
 * consecutive rows through stackRun. The mutable scratch vectors they share mean that two queries
 * on one mask must not run at the same time.
 */
#include "TileMask.h"

#include <cmath>

void TileMask::setSize (int widthInPixels, int heightInPixels)
{
    width = juce::jmax (0, widthInPixels);
    height = juce::jmax (0, heightInPixels);
    // Rounds up, so a partial last tile counts: a width of 33 gives 3 columns, the last one pixel
    // wide.
    columns = (width + tileSize - 1) / tileSize;
    rows = (height + tileSize - 1) / tileSize;
    tiles.assign ((size_t) (columns * rows), 0);
    numMarked = 0;
}

void TileMask::clear()
{
    std::fill (tiles.begin(), tiles.end(), (juce::uint8) 0);
    numMarked = 0;
}

void TileMask::markAll()
{
    std::fill (tiles.begin(), tiles.end(), (juce::uint8) 1);
    numMarked = columns * rows;
}

void TileMask::include (const TileMask& other)
{
    jassert (other.columns == columns && other.rows == rows);
    // Nothing to add, and the count stays right; otherwise it is recounted, since the OR may set
    // tiles already marked.
    if (other.numMarked == 0)
        return;

    numMarked = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        tiles[i] |= other.tiles[i];
        numMarked += tiles[i] != 0 ? 1 : 0;
    }
}

void TileMask::mark (juce::Rectangle<int> pixels)
{
    // Pixels outside the mask are dropped, so the tile indexes below stay within the grid.
    pixels = pixels.getIntersection ({0, 0, width, height});
    if (pixels.isEmpty())
        return;

    // Right and bottom are exclusive, hence the - 1: x 10 with width 22 ends at 32, so columns 0
    // to 1.
    const auto c0 = pixels.getX() / tileSize, c1 = (pixels.getRight() - 1) / tileSize;
    const auto r0 = pixels.getY() / tileSize, r1 = (pixels.getBottom() - 1) / tileSize;
    for (auto r = r0; r <= r1; ++r)
    {
        for (auto c = c0; c <= c1; ++c)
        {
            auto& tile = tiles[(size_t) (r * columns + c)];
            // Only tiles newly set are counted, so marking the same area twice keeps numMarked
            // exact.
            numMarked += tile == 0 ? 1 : 0;
            tile = 1;
        }
    }
}

void TileMask::mark (juce::Rectangle<float> pixels)
{
    if (pixels.isEmpty())
        return;

    // Example: x 3.2 and right 8.7 give pixels 2 to 10, taking in the partly covered pixels and
    // one more for edge shading.
    const auto x0 = (int) std::floor (pixels.getX()) - 1;
    const auto y0 = (int) std::floor (pixels.getY()) - 1;
    const auto x1 = (int) std::ceil (pixels.getRight()) + 1;
    const auto y1 = (int) std::ceil (pixels.getBottom()) + 1;
    mark (juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1));
}

bool TileMask::intersects (juce::Rectangle<int> pixels) const noexcept
{
    pixels = pixels.getIntersection ({0, 0, width, height});
    // With no marked tile no scan is needed.
    if (pixels.isEmpty() || numMarked == 0)
        return false;

    const auto c0 = pixels.getX() / tileSize, c1 = (pixels.getRight() - 1) / tileSize;
    const auto r0 = pixels.getY() / tileSize, r1 = (pixels.getBottom() - 1) / tileSize;
    for (auto r = r0; r <= r1; ++r)
        for (auto c = c0; c <= c1; ++c)
            if (tiles[(size_t) (r * columns + c)] != 0)
                return true;
    return false;
}

template <typename IsMarked, typename Fn>
void TileMask::forEachRun (int row, int c0, int c1, IsMarked&& isMarked, Fn&& fn) const
{
    for (auto c = c0; c <= c1;)
    {
        if (!isMarked (row * columns + c))
        {
            ++c;
            continue;
        }

        const auto first = c;
        // The callback gets the run's first column and the column after its end.
        while (c <= c1 && isMarked (row * columns + c))
            ++c;
        fn (first, c);
    }
}

void TileMask::stackRun (std::vector<juce::Rectangle<int>>& into, juce::Rectangle<int> run) const
{
    // A run exactly under one of the rectangles left open by the row above
    // extends it; any other run opens a rectangle of its own.
    for (const auto o : openRects)
    {
        // Indexes are kept rather than references, because push_back on into may move its
        // elements.
        auto& rect = into[o];
        // A rectangle grows down only when it has exactly the same left and right, and ends where
        // this run starts.
        if (rect.getX() == run.getX() && rect.getRight() == run.getRight() && rect.getBottom() == run.getY())
        {
            rect.setBottom (run.getBottom());
            nextOpenRects.push_back (o);
            return;
        }
    }

    into.push_back (run);
    // The new rectangle can be extended by the row below; rectangles not extended by this row stay
    // closed.
    nextOpenRects.push_back (into.size() - 1);
}

void TileMask::getCover (std::vector<juce::Rectangle<int>>& result, int maxRectangles) const
{
    result.clear();
    if (numMarked == 0)
        return;

    const auto isMarked = [this] (int index) { return tiles[(size_t) index] != 0; };

    // Runs of each tile row, merged across gaps of up to `gap` pixels; rows
    // with equal runs stack into one rectangle.
    const auto build = [&] (int gap)
    {
        result.clear();
        openRects.clear();
        for (int r = 0; r < rows; ++r)
        {
            const auto top = r * tileSize;
            const auto bottom = juce::jmin (top + tileSize, height);
            nextOpenRects.clear();

            auto start = -1, end = 0; // the run being merged, in pixels; none yet when start < 0
            forEachRun (r, 0, columns - 1, isMarked,
                        [&] (int firstColumn, int endColumn)
                        {
                            // The last tile may be partial, so the run ends at the image's width.
                            const auto runStart = firstColumn * tileSize;
                            const auto runEnd = juce::jmin (endColumn * tileSize, width);
                            // Example: with gap 16, a run ending at 48 and the next starting at 64
                            // join into one, covering the unmarked tile between them.
                            if (start >= 0 && runStart - end <= gap)
                            {
                                end = runEnd;
                                return;
                            }
                            if (start >= 0)
                                stackRun (result, juce::Rectangle<int>::leftTopRightBottom (start, top, end, bottom));
                            start = runStart;
                            end = runEnd;
                        });
            if (start >= 0)
                stackRun (result, juce::Rectangle<int>::leftTopRightBottom (start, top, end, bottom));
            // This row's rectangles become the ones the next row may extend.
            std::swap (openRects, nextOpenRects);
        }
    };

    // Gaps of 0, 16, 32, 64 and so on: each pass merges more runs and yields fewer rectangles,
    // until the count fits. Once the gap exceeds the width, each row holds at most one run.
    for (auto gap = 0;; gap = gap == 0 ? tileSize : gap * 2)
    {
        build (gap);
        if ((int) result.size() <= maxRectangles || gap > width)
            break;
    }

    // Still too many (one run per row): join neighbouring rows into bands.
    while ((int) result.size() > maxRectangles && result.size() > 1)
    {
        // Pairs of neighbouring rectangles are joined, so the count roughly halves per pass (5
        // becomes 3, then 2, then 1). An odd last one is carried over as it is.
        size_t kept = 0;
        for (size_t i = 0; i < result.size(); i += 2)
            result[kept++] = i + 1 < result.size() ? result[i].getUnion (result[i + 1]) : result[i];
        result.resize (kept);
    }
}

void TileMask::getMarkedWithin (juce::Rectangle<int> pixels, juce::RectangleList<int>& result,
                                const TileMask* alsoIn) const
{
    // alsoIn must share the grid, since both masks are read at the same tile index.
    jassert (alsoIn == nullptr || (alsoIn->columns == columns && alsoIn->rows == rows));
    result.clear();
    pixels = pixels.getIntersection ({0, 0, width, height});
    if (pixels.isEmpty() || numMarked == 0)
        return;

    const auto isMarked = [&] (int index)
    { return tiles[(size_t) index] != 0 && (alsoIn == nullptr || alsoIn->tiles[(size_t) index] != 0); };

    const auto c0 = pixels.getX() / tileSize, c1 = (pixels.getRight() - 1) / tileSize;
    const auto r0 = pixels.getY() / tileSize, r1 = (pixels.getBottom() - 1) / tileSize;
    found.clear();
    openRects.clear();
    for (auto r = r0; r <= r1; ++r)
    {
        // Tops and bottoms are cut to the area, so every rectangle lies within pixels. Equal tile
        // runs still get equal edges, so stacking works.
        const auto top = juce::jmax (r * tileSize, pixels.getY());
        const auto bottom = juce::jmin ((r + 1) * tileSize, pixels.getBottom());
        nextOpenRects.clear();
        forEachRun (r, c0, c1, isMarked,
                    [&] (int firstColumn, int endColumn)
                    {
                        const auto left = juce::jmax (firstColumn * tileSize, pixels.getX());
                        const auto right = juce::jmin (endColumn * tileSize, pixels.getRight());
                        stackRun (found, juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
                    });
        std::swap (openRects, nextOpenRects);
    }

    // The rectangles come from distinct tiles and do not overlap, so they are added as they are.
    for (const auto& rect : found)
        result.addWithoutMerging (rect);
}
