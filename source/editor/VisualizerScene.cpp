/*
 * Builds a frame's scene from the size, a clock and, when a recording is present, its shared state
 * read with relaxed atomic loads. update first resets every record-derived field to an absent
 * value, then fills them from the record, shapes the peak bins and decides whether the envelope
 * shows. Waves, strands, mushrooms and spores are then computed directly from time and size, with
 * no state kept between calls. The getters turn stored fractions into rectangles in component
 * units and return empty rectangles for anything not shown, which the renderer's change marking
 * skips.
 */
#include "VisualizerScene.h"

#include <cmath>

namespace
{
// A group of mushrooms: centre as a fraction of width, and how many, kept as a float for centring.
struct GroundCluster
{
    float position;
    float count;
};

// Three clusters, 3 + 2 + 3 = 8 mushrooms, written in turn by a running index, so the mushrooms
// array needs at least eight.
const GroundCluster groundClusters[] = {{0.12f, 3.0f}, {0.55f, 2.0f}, {0.86f, 3.0f}};

// Fractional part, always in [0, 1), even for negatives: frac(-0.25) is 0.75.
float frac (float v) noexcept { return v - std::floor (v); }

// Each field is loaded on its own with no ordering, so fields need not come from the same write.
float load (const std::atomic<float>& value) noexcept { return value.load (std::memory_order_relaxed); }
} // namespace

// Exact comparison: any change at all marks the spore's old and new discs.
bool VisualizerScene::Spore::operator== (const Spore& other) const noexcept
{
    return centre == other.centre && juce::exactlyEqual (radius, other.radius) && juce::exactlyEqual (hue, other.hue) &&
           juce::exactlyEqual (alpha, other.alpha);
}

juce::Rectangle<float> VisualizerScene::Mushroom::getBounds() const noexcept
{
    // The bounds span the stem at x and the cap shifted by sway. With x 100, sway -0.5 and half
    // width 5.5, left is 94 and right 105.5; the top reaches 3.6 above the stem.
    const auto left = juce::jmin (x, x + sway - capHalfWidth);
    const auto right = juce::jmax (x, x + sway + capHalfWidth);
    const auto top = base - stemHeight - 3.6f;
    return {left, top, right - left, base - top};
}

void VisualizerScene::update (int newWidth, int newHeight, float newTime, bool isFrozen, const VisualizerState* record)
{
    width = newWidth;
    height = newHeight;
    time = newTime;
    frozen = isFrozen;
    hasRecord = record != nullptr;

    const auto w = (float) width;
    const auto h = (float) height;
    // For a 300 by 200 scene the plot is 276 by 168, halfHeight 84 and groundY 176; width and
    // height never drop below zero.
    plot = {plotX, plotY, juce::jmax (w - 24.0f, 0.0f), juce::jmax (h - 32.0f, 0.0f)};
    halfHeight = plot.getHeight() / 2.0f;
    centreY = halfHeight + plotY;
    groundY = h - 24.0f;

    // Reset first, so a scene without a record always holds the same values and compares equal
    // between frames.
    activity = 0.0f;
    regionStart = -1.0f;
    regionLength = 0.0f;
    numSlices = 0;
    currentSlice = -1;
    writePosition = -1.0f;
    markers.fill (-1.0f);
    shapedBins.fill (0.0f);
    envelopeShown = false;

    if (record != nullptr)
    {
        const auto rawActivity = load (record->activity);
        // Clamped to [0, 1]; a NaN fails the > test and becomes 0.
        activity = rawActivity > 0.0f ? juce::jmin (rawActivity, 1.0f) : 0.0f;
        regionStart = load (record->regionStart);
        regionLength = load (record->regionLength);
        numSlices = record->numSlices.load (std::memory_order_relaxed);
        currentSlice = record->currentSlice.load (std::memory_order_relaxed);
        writePosition = load (record->writePosition);
        for (int i = 0; i < numMarkers; ++i)
            markers[(size_t) i] = load (record->markers[i]);

        auto loudest = 0.0f;
        for (int j = 0; j < numBins; ++j)
        {
            // Peaks are clamped to [0, 1] and raised to 0.55, lifting quiet bins: 0.1 becomes
            // about 0.28.
            const auto v = std::pow (juce::jlimit (0.0f, 1.0f, load (record->peakBins[j])), 0.55f);
            shapedBins[(size_t) j] = v;
            loudest = juce::jmax (loudest, v);
        }

        // Silence (or a plot without width) shows no envelope at all.
        envelopeShown = loudest >= 0.004f && plot.getWidth() > 0.0f;
    }

    for (int k = 0; k < numWaves; ++k)
    {
        const auto fk = (float) k;
        const auto f1 = 0.17f * fk + 0.35f;
        const auto f2 = 0.004f * fk + 0.011f;
        const auto f3 = 0.006f * fk + 0.027f;
        const auto base = centreY + (fk - 1.0f) * halfHeight * 0.3f;
        const auto p1 = 2.1f * fk;
        const auto p2 = 4.7f * fk;
        const auto amplitude = (0.45f * activity + 0.1f) * halfHeight;

        auto& points = waves[(size_t) k];
        points.clear();
        // A point every 10 units while within the plot's width, ends included: width 276 gives
        // points at 0 to 270, 28 in all; width 0 gives one point. Amplitude runs from 0.1 to 0.55
        // of halfHeight with activity.
        for (int i = 0;; ++i)
        {
            const auto m = 10.0f * (float) i;
            if (m > plot.getWidth())
                break;
            points.emplace_back (plot.getX() + m, base + amplitude * (0.3f * std::sin (f3 * m - 0.6f * f1 * time + p2) +
                                                                      0.7f * std::sin (f1 * time + f2 * m + p1)));
        }
    }

    for (int s = 0; s < numStrands; ++s)
    {
        const auto fs = (float) s;
        auto& points = strands[(size_t) s];
        points.clear();
        // A point every 12 units across the whole width: width 300 gives 26 points. Each strand
        // sits 4 units below the one before and sways by up to 3.
        for (int i = 0; w >= 0.0f; ++i)
        {
            const auto t = 12.0f * (float) i;
            if (t > w)
                break;
            points.emplace_back (t, groundY + 7.0f + 4.0f * fs +
                                        3.0f * std::sin ((0.1f * fs + 0.3f) * time + 0.025f * t + 2.0f * fs));
        }
    }

    size_t index = 0;
    for (int n = 0; n < 3; ++n)
    {
        const auto& cluster = groundClusters[n];
        const auto count = (int) cluster.count;
        for (int i = 0; i < count; ++i)
        {
            auto& mushroom = mushrooms[index++];
            // Mushrooms in a cluster are 13 units apart around its centre: offsets -13, 0 and 13
            // for three, -6.5 and 6.5 for two.
            mushroom.x = w * cluster.position + ((float) i - (cluster.count - 1.0f) / 2.0f) * 13.0f;
            // An integer mix of cluster and index gives stem heights from 9 to 16.
            mushroom.stemHeight = (float) ((17 * n + 37 * i) % 8 + 9);
            mushroom.base = groundY + 3.5f * std::sin (0.02f * mushroom.x + 1.3f);
            mushroom.sway = 0.8f * std::sin (0.8f * time + mushroom.x);
            mushroom.capHalfWidth = i % 2 == 0 ? 5.5f : 7.0f;
            mushroom.capColour = capColours[(n + i) % 3];
        }
    }

    for (int i = 0; i < numSpores; ++i)
    {
        // Spores under the envelope are drawn smaller and fainter than those over it.
        const auto under = i < numSporesUnderEnvelope;
        const auto sizeFactor = under ? 0.9f : 1.25f;
        const auto alphaFactor = under ? 0.7f : 1.0f;

        const auto fi = (float) i;
        const auto e = 0.7f * fi + 1.0f;
        const auto tm = 1.1f * time;
        const auto a = 0.618034f * e;
        // Each spore drifts right at its own speed and wraps through frac, so x stays inside the
        // plot.
        const auto xp = a + (0.013f * frac (a) + 0.008f) * tm;

        auto& spore = spores[(size_t) i];
        spore.centre = {plot.getX() + frac (xp) * plot.getWidth(),
                        centreY + halfHeight * std::sin ((0.05f * e + 0.4f) * tm + 2.4f * e) *
                                      (0.45f * frac (0.382f * e) + 0.25f)};
        spore.hue = std::fmod (215.0f * frac (0.618034f * fi) + 168.0f, 360.0f) / 360.0f;
        spore.radius = (1.3f * frac (0.236f * e) + 1.2f) * (2.8f * frac (0.49f * fi) + 2.2f) * sizeFactor;
        spore.alpha = (0.14f + 0.5f * activity * (0.6f * frac (0.318f * fi) + 0.4f)) * alphaFactor;
    }
}

juce::Rectangle<float> VisualizerScene::getRegionRect (int part) const noexcept
{
    // Written with ! and >= so a NaN start hides the region.
    if (!hasRecord || !(regionStart >= 0.0f && regionLength > 0.0f))
        return {};

    const auto pw = plot.getWidth();
    const auto end = regionStart + regionLength;
    // Start 0.8 with length 0.3 ends at 1.1: part 0 covers 0.8 to 1.0 of the plot, part 1 its
    // first 0.1.
    if (end <= 1.0f)
        return part == 0 ? juce::Rectangle<float> (regionStart * pw + plotX, plotY, regionLength * pw, plot.getHeight())
                         : juce::Rectangle<float>();

    // A region running past the buffer's end continues at its start.
    return part == 0
               ? juce::Rectangle<float> (regionStart * pw + plotX, plotY, (1.0f - regionStart) * pw, plot.getHeight())
               : juce::Rectangle<float> (plotX, plotY, (end - 1.0f) * pw, plot.getHeight());
}

juce::Rectangle<float> VisualizerScene::getSliceRect() const noexcept
{
    // A single slice or no current slice shows no slice rectangle.
    if (!hasRecord || numSlices <= 1 || currentSlice < 0)
        return {};

    const auto sliceWidth = plot.getWidth() / (float) numSlices;
    return {(float) currentSlice * sliceWidth + plotX, plotY, sliceWidth, plot.getHeight()};
}

juce::Rectangle<float> VisualizerScene::getWriteLine() const noexcept
{
    // Hidden while frozen; otherwise a 1-unit line centred on the write position.
    if (!hasRecord || !(writePosition >= 0.0f) || frozen)
        return {};

    return {plot.getWidth() * writePosition + plotX - 0.5f, plotY, 1.0f, plot.getHeight()};
}

juce::Rectangle<float> VisualizerScene::getActivityBar() const noexcept
{
    if (!hasRecord || !(activity > 0.01f))
        return {};

    // A 3-unit bar, 5 units above the bottom, as wide as activity's share of the plot.
    return {plotX, (float) height - 5.0f, plot.getWidth() * activity, 3.0f};
}

float VisualizerScene::getMarkerX (int index) const noexcept
{
    // Positions above 1 are drawn at the plot's right edge.
    return juce::jmin (markers[(size_t) index], 1.0f) * plot.getWidth() + plot.getX();
}

juce::Rectangle<float> VisualizerScene::getMarkerCap (int index) const noexcept
{
    // The first marker's cap is the larger.
    const auto capHalfWidth = index == 0 ? 5.0f : 4.0f;
    const auto capHalfHeight = index == 0 ? 3.4f : 2.8f;
    // The cap is centred 3 units below the plot's top.
    return {getMarkerX (index) - capHalfWidth, plot.getY() + 3.0f - capHalfHeight, 2.0f * capHalfWidth,
            2.0f * capHalfHeight};
}

juce::Rectangle<float> VisualizerScene::getMarkerBounds (int index) const noexcept
{
    const auto cap = getMarkerCap (index);
    // The bounds run from the cap's top down to the plot's bottom, or the cap's bottom if lower.
    return cap.withBottom (juce::jmax (plot.getBottom(), cap.getBottom()));
}

float VisualizerScene::getBinCentreX (int bin) const noexcept
{
    const auto binWidth = plot.getWidth() / (float) numBins;
    // Bins split the plot's width evenly; bin 0's centre lies half a bin right of the plot's left
    // edge.
    return (float) bin * binWidth + plot.getX() + binWidth / 2.0f;
}
