#include "BenchSupport.h"

// OTIS, POOLS, AMEN, GREYHOLE and SLICER through the whole processBlock at
// 48 kHz stereo with default parameters: slot A alone, on noise and on
// silence (silent tails must cost no more than noise), then pairs in A and B.
namespace
{
enum Algorithm
{
    rpls = 0,
    glut,
    cranes,
    barcode,
    reels,
    glaciers,
    otis,
    pools,
    amen,
    greyhole,
    slicer
};

void runSingle (benchmark::State& state, bench::Signal signal)
{
    const auto algorithm = (int) state.range (0);
    bench::runProcessBlock (state, 512, signal,
                            [algorithm] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, algorithm); });
}

void runPair (benchmark::State& state)
{
    const auto a = (int) state.range (0);
    const auto b = (int) state.range (1);
    bench::runProcessBlock (state, 512, bench::Signal::noise,
                            [a, b] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, a, b); });
}
} // namespace

static void BM_KernelSet2_Noise (benchmark::State& state) { runSingle (state, bench::Signal::noise); }
static void BM_KernelSet2_Silence (benchmark::State& state) { runSingle (state, bench::Signal::silence); }

BENCHMARK (BM_KernelSet2_Noise)->ArgName ("algorithm")->DenseRange (otis, slicer);
BENCHMARK (BM_KernelSet2_Silence)->ArgName ("algorithm")->DenseRange (otis, slicer);

// Pairs in A and B: the heaviest of all eleven algorithms at their defaults
// (RPLS and GLACIERS, either way round or twice), and the heaviest of these
// five (OTIS and POOLS).
static void BM_KernelSet2_Pair (benchmark::State& state) { runPair (state); }
BENCHMARK (BM_KernelSet2_Pair)
    ->ArgNames ({"a", "b"})
    ->Args ({rpls, glaciers})
    ->Args ({glaciers, rpls})
    ->Args ({glaciers, glaciers})
    ->Args ({rpls, rpls})
    ->Args ({otis, pools})
    ->Args ({pools, otis});
