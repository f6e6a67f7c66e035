#include "EditorPaintSupport.h"
#include "EditorTestSupport.h"
#include "ReferencePainter.h"

#include "editor/Palette.h"

#include <cmath>

using namespace editor_testing;

namespace
{
// Saves the image when QUORVALE_SNAPSHOT_DIR names a folder, so the look can
// be checked by eye; tests never write into the source tree.
void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QUORVALE_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;

    juce::File file (juce::File (folder).getChildFile (name + ".png"));
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

juce::Image paintAlone (juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (EditorPaint, SnapshotsAtBothEndsOfTheScaleRange)
{
    QuorvaleFXProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    testing_support::selectAlgorithms (processor, 1, 9);
    testing_support::render (processor, testing_support::makeNoise (2, 44100, 0.5f), 512);

    struct Case
    {
        float scale;
        int page;
        bool frozen;
    };

    for (const auto& c : {Case{1.0f, 0, false}, Case{2.0f, 0, false}, Case{1.0f, 1, true}, Case{2.0f, 1, true}})
    {
        testing_support::setParameter (processor, "freeze", c.frozen ? 1.0f : 0.0f);
        processor.apvts.state.setProperty ("uiScale", c.scale, nullptr);
        OpenEditor open (processor);
        open.content().showPage (c.page);
        open.content().timerCallback();

        const auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds());
        keepSnapshot (image, "editor-" + juce::String (c.scale, 1) + "-page" + juce::String (c.page));
        ASSERT_EQ (image.getWidth(), juce::roundToInt (900.0f * c.scale));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (620.0f * c.scale));

        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * c.scale), (int) (y * c.scale)); };
        EXPECT_TRUE (near (at (450.0f, 56.5f), Palette::track));       // header line
        EXPECT_TRUE (near (at (622.0f, 16.0f), Palette::accent));      // "ON" is on
        EXPECT_TRUE (near (at (300.0f, 605.0f), Palette::background)); // below the lower row
        EXPECT_TRUE (near (at (c.page == 0 ? 24.0f : 112.0f, 66.0f), Palette::accent)) << "the page's slot button";
    }
}

TEST (EditorPaint, LevelMeterBarsFollowTheDecibelScale)
{
    LevelMeter meter;
    // 40 x 186: lamps take 34, bars run from y 38.5 over 143 units.
    const auto barBottom = 38.5f + 143.0f;
    const auto barPixel = [&] (const juce::Image& image, float position)
    { return image.getPixelAt (11, (int) (barBottom - position * 143.0f)); };

    struct Case
    {
        float level;
        float inside;  // a height that must be covered
        float outside; // a height that must stay empty
    };

    const Case cases[] = {
        {std::pow (10.0f, -6.0f / 20.0f), 0.80f, 0.95f}, // -6 dB reaches 0.875
        {std::pow (10.0f, -24.0f / 20.0f), 0.45f, 0.6f}, // -24 dB reaches 0.5
        {2.0f, 0.99f, -1.0f},                            // above 0 dB: capped full bar
        {0.0f, -1.0f, 0.1f},                             // silence: no bar
        {std::pow (10.0f, -48.0f / 20.0f), -1.0f, 0.01f} // exactly -48 dB: no bar
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        meter.levelLeft = c.level;
        const auto image = paintAlone (meter, 40, 186);
        if (c.inside >= 0.0f)
        {
            EXPECT_FALSE (near (barPixel (image, c.inside), Palette::panel, 2));
        }
        if (c.outside >= 0.0f)
        {
            EXPECT_TRUE (near (barPixel (image, c.outside), Palette::panel, 2));
        }
    }

    meter.oscillationLamp = true;
    meter.limiterLamp = false;
    const auto lamps = paintAlone (meter, 40, 186);
    keepSnapshot (lamps, "meter-lamps");
    EXPECT_TRUE (near (lamps.getPixelAt (20, 4), Palette::orange));
    EXPECT_TRUE (near (lamps.getPixelAt (20, 21), Palette::border));

    // Too short for bars: all height goes to the lamps, nothing breaks.
    paintAlone (meter, 40, 12);
}

TEST (EditorPaint, VisualizerDrawsTheEnvelopeOnlyForSound)
{
    VisualizerState record;
    Visualizer view;
    view.displayState = &record;
    view.animationTime = 3.0f;
    view.descriptionText = juce::String::fromUTF8 (u8"グラニュラー・エコー。ダブ、実験音響に");

    record.numSlices.store (8);
    record.currentSlice.store (2);
    record.regionStart.store (0.9f);
    record.regionLength.store (0.3f); // runs past the end
    record.markers[0].store (1.5f);   // beyond the end: drawn at the right edge
    const auto silent = paintAlone (view, 820, 186);

    for (auto& bin : record.peakBins)
        bin.store (1.0f);
    record.activity.store (0.8f);
    const auto loud = paintAlone (view, 820, 186);
    keepSnapshot (loud, "visualizer-loud");

    // Half way up from the centre line (cy 93, half height 77) in the middle.
    EXPECT_NE (silent.getPixelAt (410, 93 - 38), loud.getPixelAt (410, 93 - 38));
    EXPECT_EQ (silent.getPixelAt (5, 93), loud.getPixelAt (5, 93)) << "outside the plot area nothing changes";

    // No record, frozen, and sizes without a plot area.
    view.displayState = nullptr;
    view.isFrozen = true;
    view.offText = "SLOT B: OFF";
    for (const auto& [w, h] :
         {std::pair<int, int> (820, 186), std::pair<int, int> (20, 30), std::pair<int, int> (1, 1)})
        paintAlone (view, w, h);
}

TEST (EditorPaint, VisualizerDrawsItsWavesAndGroundStrands)
{
    // Painted with and without the waves and strands, the pixels on their
    // curves must differ: the curves are really stroked.
    constexpr int width = 820, height = 186;
    VisualizerState record;
    for (int j = 0; j < VisualizerState::numBins; ++j)
        record.peakBins[j].store (0.05f + 0.1f * (float) (j % 5));
    record.activity.store (0.6f);

    Visualizer view;
    view.setSize (width, height);
    view.displayState = &record;
    view.animationTime = 4.2f;
    const auto t = view.animationTime;

    const auto plotWidth = (float) width - 24.0f;
    const auto halfHeight = ((float) height - 32.0f) / 2.0f;
    const auto centreY = halfHeight + 16.0f;
    const auto groundY = (float) height - 24.0f;

    for (const auto scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        juce::Image drawn;
        editor_painting::paintScaled (view, scale, drawn);
        const auto without = reference_painter::paintScaled (
            width, height, scale,
            [&] (juce::Graphics& g) {
                reference_painter::paintVisualizer (g, width, height, view, {false, false});
            });
        keepSnapshot (drawn, "visualizer-waves-" + juce::String (scale, 1));

        const auto differsAt = [&] (float x, float y)
        {
            const auto a = drawn.getPixelAt ((int) (x * scale), (int) (y * scale));
            const auto b = without.getPixelAt ((int) (x * scale), (int) (y * scale));
            return !near (a, b, 3);
        };

        // The points the paths pass through: every 10 units for the waves,
        // every 12 for the strands (the ends lie under the border).
        int waveHits = 0, wavePoints = 0;
        const auto amplitude = (0.45f * 0.6f + 0.1f) * halfHeight;
        for (int k = 0; k < 3; ++k)
        {
            const auto fk = (float) k;
            const auto f1 = 0.17f * fk + 0.35f, f2 = 0.004f * fk + 0.011f, f3 = 0.006f * fk + 0.027f;
            for (float m = 0.0f; m <= plotWidth; m += 10.0f, ++wavePoints)
                waveHits +=
                    differsAt (12.0f + m, centreY + (fk - 1.0f) * halfHeight * 0.3f +
                                              amplitude * (0.3f * std::sin (f3 * m - 0.6f * f1 * t + 4.7f * fk) +
                                                           0.7f * std::sin (f1 * t + f2 * m + 2.1f * fk)))
                        ? 1
                        : 0;
        }

        int strandHits = 0, strandPoints = 0;
        for (int s = 0; s < 4; ++s)
        {
            const auto fs = (float) s;
            for (float x = 12.0f; x < (float) width - 12.0f; x += 12.0f, ++strandPoints)
                strandHits += differsAt (x, groundY + 7.0f + 4.0f * fs +
                                                3.0f * std::sin ((0.1f * fs + 0.3f) * t + 0.025f * x + 2.0f * fs))
                                  ? 1
                                  : 0;
        }

        // Markers and mushroom caps may cover a point here and there.
        EXPECT_GE (waveHits, wavePoints * 95 / 100) << "of " << wavePoints << " wave points";
        EXPECT_GE (strandHits, strandPoints * 95 / 100) << "of " << strandPoints << " strand points";
    }
}

namespace
{
// How a picture painted the editor's way differs from the reference: pixels
// may differ a little anywhere (rounding), and more only on the reference's
// own edges, by no more than the reference changes there between
// neighbours (the shading of an anti-aliased edge).
struct PictureDifference
{
    int pixels = 0;
    int offEdges = 0; // differ beyond rounding where the reference is flat
    int worst = 0;
    juce::Point<int> worstOffEdge;
};

PictureDifference compare (const juce::Image& drawn, juce::Point<int> origin, const juce::Image& reference)
{
    constexpr int rounding = 4;
    const auto channelDifference = [] (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    };

    // The outermost pixels are shared with the content around the component
    // when it does not start on a whole pixel.
    PictureDifference result;
    for (int y = 1; y < reference.getHeight() - 1; ++y)
    {
        for (int x = 1; x < reference.getWidth() - 1; ++x)
        {
            const auto expected = reference.getPixelAt (x, y);
            const auto difference = channelDifference (drawn.getPixelAt (origin.x + x, origin.y + y), expected);
            if (difference <= rounding)
                continue;

            ++result.pixels;
            result.worst = juce::jmax (result.worst, difference);

            auto contrast = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (juce::isPositiveAndBelow (x + dx, reference.getWidth()) &&
                        juce::isPositiveAndBelow (y + dy, reference.getHeight()))
                        contrast =
                            juce::jmax (contrast, channelDifference (reference.getPixelAt (x + dx, y + dy), expected));

            if (difference > contrast + rounding)
            {
                if (result.offEdges++ == 0)
                    result.worstOffEdge = {x, y};
            }
        }
    }
    return result;
}
} // namespace

TEST (EditorPaint, TicksShowThePictureOfEveryDrawingStep)
{
    // The editor repaints only what a tick changes and keeps the rest of the
    // picture; after any run of ticks, the visualiser and the meter must
    // show what drawing every step afresh shows. At 1.25 the components start
    // half a pixel down.
    for (const auto initialScale : {1.0f, 1.25f, 2.0f})
    {
        SCOPED_TRACE (initialScale);
        auto scale = initialScale;
        editor_painting::TickFixture fixture (scale);
        auto& processor = fixture.processor;
        auto& content = fixture.content();
        const auto noise = testing_support::makeNoise (2, 2048, 0.7f);
        const auto quiet = testing_support::makeNoise (2, 2048, 0.02f, 7);

        const auto check = [&] (const juce::String& stage)
        {
            SCOPED_TRACE (stage);
            for (juce::Component* component :
                 {(juce::Component*) &content.visualizerView, (juce::Component*) &content.levelMeter})
            {
                const auto isMeter = component == &content.levelMeter;
                const auto bounds = component->getBoundsInParent();
                const auto origin = bounds.getPosition().toFloat() * scale;
                const auto whole = origin.toInt();
                const auto reference = reference_painter::paintScaled (
                    bounds.getWidth(), bounds.getHeight(), scale,
                    [&] (juce::Graphics& g)
                    {
                        if (isMeter)
                            reference_painter::paintLevelMeter (g, bounds.getWidth(), bounds.getHeight(),
                                                                content.levelMeter);
                        else
                            reference_painter::paintVisualizer (g, bounds.getWidth(), bounds.getHeight(),
                                                                content.visualizerView);
                    },
                    origin - whole.toFloat());

                const auto difference = compare (fixture.window, whole, reference);
                const auto name = "tick-" + stage + (isMeter ? "-meter-" : "-visualizer-") + juce::String (scale, 2);
                keepSnapshot (fixture.window.getClippedImage (reference.getBounds() + whole), name);
                keepSnapshot (reference, name + "-reference");
                EXPECT_EQ (difference.offEdges, 0)
                    << (isMeter ? "meter" : "visualizer") << ": first at " << difference.worstOffEdge.toString() << ", "
                    << difference.pixels << " pixels differ, worst by " << difference.worst;
                EXPECT_LT (difference.pixels, reference.getWidth() * reference.getHeight() / 20);
            }
        };

        const auto run = [&] (int ticks, const juce::AudioBuffer<float>& sound)
        {
            for (int i = 0; i < ticks; ++i)
            {
                testing_support::render (processor, sound, 512);
                fixture.tick (i % 5 == 0 ? 0.9f : 0.1f * (float) (i % 5));
            }
        };

        run (12, noise);
        check ("granular");

        // The window uncovers a corner between ticks, after the record moved:
        // what that paint changed elsewhere is shown by the next tick.
        testing_support::render (processor, noise, 512);
        fixture.expose (
            (content.visualizerView.getBoundsInParent().withSize (60, 40).toFloat() * scale).toNearestInt());
        run (1, noise);
        check ("uncovered");

        run (6, quiet);
        testing_support::setParameter (processor, "freeze", 1.0f);
        run (4, quiet);
        check ("frozen");

        testing_support::setParameter (processor, "freeze", 0.0f);
        content.showPage (1);
        testing_support::selectAlgorithms (processor, 1, 3); // BARCODE: a slice grid
        run (10, noise);
        check ("slices");

        testing_support::selectAlgorithms (processor, 1, 2); // CRANES: a looped region
        run (10, noise);
        check ("region");

        testing_support::selectAlgorithms (processor, 1, -1); // slot B OFF: no record
        run (4, quiet);
        check ("off");

        fixture.rescale (initialScale * 0.9f);
        scale = (float) fixture.editor->getWidth() / 900.0f;
        content.showPage (0);
        run (6, noise);
        check ("rescaled");
    }
}

TEST (EditorPaint, TicksRepaintOnlyWhatTheDisplaysChange)
{
    for (const auto scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        editor_painting::TickFixture fixture (scale);
        auto& content = fixture.content();
        const auto toWindow = [&] (juce::Component& c)
        { return (c.getBoundsInParent().toFloat() * scale).toNearestInt(); };
        const auto visualizer = toWindow (content.visualizerView);
        const auto meter = toWindow (content.levelMeter);
        const auto noise = testing_support::makeNoise (2, 1536, 0.5f);
        fixture.tick (0.5f); // the first tick hands the visualiser its record: all of it changes

        for (int i = 0; i < 20; ++i)
        {
            testing_support::render (fixture.processor, noise, 512);
            fixture.runTimer (i % 2 == 0 ? 0.8f : 0.1f);

            // Both displays move every tick (the meter's peak swings), but
            // nothing outside them repaints, and of the visualiser only the
            // parts that move.
            ASSERT_FALSE (fixture.dirty.isEmpty());
            EXPECT_TRUE (fixture.dirty.intersects (meter));
            auto visualizerArea = 0;
            for (const auto& area : fixture.dirty)
            {
                EXPECT_TRUE (visualizer.contains (area) || meter.contains (area)) << area.toString();
                visualizerArea +=
                    area.getIntersection (visualizer).getWidth() * area.getIntersection (visualizer).getHeight();
            }
            EXPECT_GT (visualizerArea, 0);
            EXPECT_LT (visualizerArea, visualizer.getWidth() * visualizer.getHeight() * 9 / 10);
            fixture.paintDirty();
        }

        // A meter that has fallen silent asks for nothing more.
        for (int i = 0; i < 200; ++i)
            fixture.tick (0.0f);
        fixture.runTimer (0.0f);
        EXPECT_FALSE (fixture.dirty.intersects (meter));
        fixture.paintDirty();
    }
}
