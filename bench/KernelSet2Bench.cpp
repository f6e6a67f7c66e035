#include "BenchSupport.h"

// OTIS, POOLS, AMEN, GREYHOLE and SLICER through the whole processBlock at
// 48 kHz stereo with default parameters: slot A alone, on noise and on
// silence (silent tails must cost no more than noise), then pairs in A and B.
namespace
{
namespace algorithm
{
enum : int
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
} // namespace algorithm

void runSingle (benchmark::State& state, bench::Signal signal)
{
    const auto selected = (int) state.range (0);
    bench::runProcessBlock (state, 512, signal,
                            [selected] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, selected); });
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

BENCHMARK (BM_KernelSet2_Noise)->ArgName ("algorithm")->DenseRange (algorithm::otis, algorithm::slicer);
BENCHMARK (BM_KernelSet2_Silence)->ArgName ("algorithm")->DenseRange (algorithm::otis, algorithm::slicer);

// Pairs in A and B: the heaviest of all eleven algorithms at their defaults
// (RPLS and GLACIERS, either way round or twice), and the heaviest of these
// five (OTIS and POOLS).
static void BM_KernelSet2_Pair (benchmark::State& state) { runPair (state); }
BENCHMARK (BM_KernelSet2_Pair)
    ->ArgNames ({"a", "b"})
    ->Args ({algorithm::rpls, algorithm::glaciers})
    ->Args ({algorithm::glaciers, algorithm::rpls})
    ->Args ({algorithm::glaciers, algorithm::glaciers})
    ->Args ({algorithm::rpls, algorithm::rpls})
    ->Args ({algorithm::otis, algorithm::pools})
    ->Args ({algorithm::pools, algorithm::otis});
