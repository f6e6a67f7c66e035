#include "BenchSupport.h"
#include "EditorPaintSupport.h"

// The editor's drawing per timer tick, headless, at scale 1.0 and 2.0
// (argument: the scale in tenths). CPU time of this thread is what counts.
namespace
{
float scaleOf (const benchmark::State& state) { return (float) state.range (0) / 10.0f; }

// Alternating loud and quiet peaks keep the meter moving.
float peakFor (benchmark::IterationCount i) { return (i % 8) < 4 ? 0.8f : 0.05f; }
} // namespace

// One tick as the window sees it: the timer's updates and the painting of
// every region it invalidated, clipped as the window clips it.
static void BM_EditorTick (benchmark::State& state)
{
    editor_painting::TickFixture fixture (scaleOf (state));
    benchmark::IterationCount i = 0;
    for (auto _ : state)
        fixture.tick (peakFor (i++));
}
BENCHMARK (BM_EditorTick)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

// The visualiser's own paint, alone, advancing its animation over the
// record the timer handed it.
static void BM_VisualizerPaint (benchmark::State& state)
{
    editor_painting::TickFixture fixture (scaleOf (state));
    fixture.tick (0.5f);
    auto& view = fixture.content().visualizerView;
    juce::Image image;
    for (auto _ : state)
    {
        view.animationTime += 1.0f / 30.0f;
        editor_painting::paintScaled (view, scaleOf (state), image);
    }
}
BENCHMARK (BM_VisualizerPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
