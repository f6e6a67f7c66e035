#include "BenchSupport.h"

// The block road around the slots: gains, dry copy, drift, filters, mix,
// limiter and meters, with both slots' kernels as the algorithm selects.
static void BM_ProcessBlock_Default (benchmark::State& state)
{
    bench::runProcessBlock (state, (int) state.range (0), bench::Signal::noise);
}
BENCHMARK (BM_ProcessBlock_Default)->Arg (64)->Arg (512)->Arg (1024);

static void BM_ProcessBlock_FiltersOn (benchmark::State& state)
{
    bench::runProcessBlock (state, 512, bench::Signal::noise,
                            [] (QuorvaleFXProcessor& p)
                            {
                                bench::setParameter (p, "hpf", 200.0f);
                                bench::setParameter (p, "lpf", 5000.0f);
                            });
}
BENCHMARK (BM_ProcessBlock_FiltersOn);
