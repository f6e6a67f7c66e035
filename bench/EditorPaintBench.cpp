#include "BenchSupport.h"
#include "EditorPaintSupport.h"
#include "ReferencePainter.h"

// The editor's drawing per timer tick, headless, at scale 1.0 and 2.0
// (argument: the scale in tenths). CPU time of this thread is what counts.
namespace
{
float scaleOf (const benchmark::State& state) { return (float) state.range (0) / 10.0f; }

// Alternating loud and quiet peaks keep the meter moving.
float peakFor (benchmark::IterationCount i) { return (i % 8) < 4 ? 0.8f : 0.05f; }

// A tick's worth of audio (three blocks), outside the timed part, so that
// the record moves between ticks as it does while the host plays.
void playBetweenTicks (benchmark::State& state, editor_painting::TickFixture& fixture,
                       const juce::AudioBuffer<float>& sound)
{
    state.PauseTiming();
    testing_support::render (fixture.processor, sound, 512);
    state.ResumeTiming();
}

// The visualiser drawn the plain way, every step afresh, with or without its
// waves and ground strands, over the record the timer handed it.
void runReferenceVisualizer (benchmark::State& state, reference_painter::VisualizerOptions options)
{
    const auto scale = scaleOf (state);
    editor_painting::TickFixture fixture (scale);
    fixture.tick (0.5f);
    auto& view = fixture.content().visualizerView;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) view.getWidth() * scale),
                       juce::roundToInt ((float) view.getHeight() * scale), true);
    const auto sound = testing_support::makeNoise (2, 1536, 0.5f);
    for (auto _ : state)
    {
        playBetweenTicks (state, fixture, sound);
        view.animationTime += 1.0f / 30.0f;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        reference_painter::paintVisualizer (g, view.getWidth(), view.getHeight(), view, options);
    }
}
} // namespace

// One tick as the window sees it: the timer's updates and the painting of
// every region it invalidated, clipped as the window clips it.
static void BM_EditorTick (benchmark::State& state)
{
    editor_painting::TickFixture fixture (scaleOf (state));
    fixture.tick (0.5f); // hands the visualiser its record: a whole repaint, not a typical tick
    const auto sound = testing_support::makeNoise (2, 1536, 0.5f);
    benchmark::IterationCount i = 0;
    for (auto _ : state)
    {
        playBetweenTicks (state, fixture, sound);
        fixture.tick (peakFor (i++));
    }
}
BENCHMARK (BM_EditorTick)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

// The visualiser's own paint of its whole area, alone, advancing its
// animation over the record the timer handed it (as when a window is
// uncovered).
static void BM_VisualizerPaint (benchmark::State& state)
{
    editor_painting::TickFixture fixture (scaleOf (state));
    fixture.tick (0.5f);
    auto& view = fixture.content().visualizerView;
    juce::Image image;
    const auto sound = testing_support::makeNoise (2, 1536, 0.5f);
    for (auto _ : state)
    {
        playBetweenTicks (state, fixture, sound);
        view.animationTime += 1.0f / 30.0f;
        editor_painting::paintScaled (view, scaleOf (state), image);
    }
}
BENCHMARK (BM_VisualizerPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

// Every drawing step afresh, waves and strands included: the baseline that
// the ticks above are measured against.
static void BM_ReferenceVisualizer (benchmark::State& state) { runReferenceVisualizer (state, {true, true}); }
BENCHMARK (BM_ReferenceVisualizer)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

// The same without waves and ground strands: the picture, and close to the
// cost, of the visualiser before it drew them.
static void BM_ReferenceVisualizerWithoutWaves (benchmark::State& state)
{
    runReferenceVisualizer (state, {false, false});
}
BENCHMARK (BM_ReferenceVisualizerWithoutWaves)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

// Opening the editor and painting its first whole frame with a preset name of
// a given length in characters, as a host state or a preset file may carry
// one: a short name against 1 MiB, which should cost about the same.
static void BM_EditorFirstPaintWithPresetName (benchmark::State& state)
{
    QuorvaleFXProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto length = (int) state.range (0);
    const auto name = juce::String::repeatedString ("Moss Halo ", length / 10 + 1).substring (0, length);
    processor.apvts.state.setProperty ("presetName", name, nullptr);

    juce::Image window;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        if (window.getWidth() != editor->getWidth() || window.getHeight() != editor->getHeight())
            window = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

        juce::Graphics g (window);
        editor->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_EditorFirstPaintWithPresetName)->Arg (9)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
