#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The parts of a frame image that must be drawn again, kept as square tiles
// of device pixels. Drawing into the frame is limited to the marked tiles, so
// that everything else keeps what an earlier frame drew there.
class TileMask
{
public:
    static constexpr int tileSize = 16;

    void setSize (int widthInPixels, int heightInPixels);
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    void clear();
    void markAll();
    // Marks the tiles that another mask of the same size marks.
    void include (const TileMask& other);
    void mark (juce::Rectangle<int> pixels);
    void mark (juce::Rectangle<float> pixels); // every pixel it touches and one more around; none when empty
    bool isEmpty() const noexcept { return numMarked == 0; }
    bool isFull() const noexcept { return numMarked == columns * rows; }
    bool intersects (juce::Rectangle<int> pixels) const noexcept;

    // A few rectangles that cover every marked tile; neighbouring runs merge
    // when that keeps the count at most maxRectangles.
    void getCover (std::vector<juce::Rectangle<int>>& result, int maxRectangles) const;

    // The marked tiles within an area, cut to it: the runs of each tile row,
    // stacked where rows match. With alsoIn (a mask of the same size), only
    // the tiles marked in both.
    void getMarkedWithin (juce::Rectangle<int> pixels, juce::RectangleList<int>& result,
                          const TileMask* alsoIn = nullptr) const;

private:
    // Calls fn (first, end) for each run of tiles in a tile row within
    // columns c0 to c1 (inclusive) where isMarked (tile index) holds.
    template <typename IsMarked, typename Fn>
    void forEachRun (int row, int c0, int c1, IsMarked&& isMarked, Fn&& fn) const;

    // Adds a run of one tile row to rectangles being stacked row by row
    // (openRects: those the row above ended; nextOpenRects: this row's).
    void stackRun (std::vector<juce::Rectangle<int>>& into, juce::Rectangle<int> run) const;

    int width = 0, height = 0, columns = 0, rows = 0, numMarked = 0;
    std::vector<juce::uint8> tiles;

    mutable std::vector<size_t> openRects, nextOpenRects;
    mutable std::vector<juce::Rectangle<int>> found;
};
