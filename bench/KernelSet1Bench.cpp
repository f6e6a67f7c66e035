#include "BenchSupport.h"

// CRANES, BARCODE, REELS and GLACIERS through the whole processBlock in slot A
// at their default parameters; the silence runs show any denormal slowdown.
namespace
{
void runKernel (benchmark::State& state, int algorithm, bench::Signal signal)
{
    bench::runProcessBlock (state, 512, signal,
                            [algorithm] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, algorithm); });
}
} // namespace

static void BM_Cranes (benchmark::State& state) { runKernel (state, 2, (bench::Signal) state.range (0)); }
static void BM_Barcode (benchmark::State& state) { runKernel (state, 3, (bench::Signal) state.range (0)); }
static void BM_Reels (benchmark::State& state) { runKernel (state, 4, (bench::Signal) state.range (0)); }
static void BM_Glaciers (benchmark::State& state) { runKernel (state, 5, (bench::Signal) state.range (0)); }

// Argument 0 is noise, 1 silence.
BENCHMARK (BM_Cranes)->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);
BENCHMARK (BM_Barcode)->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);
BENCHMARK (BM_Reels)->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);
BENCHMARK (BM_Glaciers)->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);
