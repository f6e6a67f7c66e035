
/*
 * Tests for the RPLS echo kernel, which writes the mono mix of its input plus clamped feedback
 * into a ring and reads it back through two swept taps. Each tap then passes a 60 Hz highpass and
 * an 11 kHz lowpass before a width mix and a wet/dry blend. makeEcho builds a prepared state, and
 * runKernel feeds a buffer through processRpls in fixed-size chunks, so delay, filter and sweep
 * state carry across block boundaries. The tests compare the kernel against JUCE's DelayLine and
 * IIR filters, then check delay clamping, display markers, the feedback limit, the freeze fade,
 * bypass and mono blocks.
 */
#include "engine/kernels/RplsKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace kernel_testing;

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

// prepareRpls must run before the fields are set, because it sizes the ring (ringLength 202859 at
// 44.1 kHz). blend 1 leaves only the wet signal in the output. modRate only matters once
// depthSamples is non-zero.
std::unique_ptr<RplsState> makeEcho (float delaySamples, float feedback = 0.0f, float depthSamples = 0.0f,
                                     float width = 1.0f)
{
    auto state = std::make_unique<RplsState>();
    prepareRpls (*state, rate, blockSize);
    state->on = true;
    state->blend = 1.0f;
    state->delaySamples = delaySamples;
    state->feedback = feedback;
    state->modRate = 0.3f;
    state->modDepthSamples = depthSamples;
    state->width = width;
    return state;
}

// Splits the input into chunks of size samples, 512 by default, and returns the processed copy.
juce::AudioBuffer<float> runKernel (RplsState& state, const juce::AudioBuffer<float>& input, int size = blockSize)
{
    return runInBlocks (processRpls, state, input, size);
}

// The tap filters on their own: 60 Hz highpass into 11 kHz lowpass.
std::vector<float> bandLimitedImpulse (int length, float height)
{
    // Fresh filters with the same coefficients as the kernel's taps, so the response starts from
    // zeroed filter state, as the kernel's does after prepare.
    juce::dsp::IIR::Filter<float> highpass (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 60.0f, 0.707f));
    juce::dsp::IIR::Filter<float> lowpass (juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 11000.0f, 0.707f));
    std::vector<float> response;
    for (int i = 0; i < length; ++i)
        response.push_back (lowpass.processSample (highpass.processSample (i == 0 ? height : 0.0f)));
    return response;
}

// Returns -1 when no sample passes the threshold; otherwise the echo's arrival index.
int firstAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > threshold)
            return i;
    return -1;
}
} // namespace

TEST (RplsKernel, ImpulseComesBackAfterTheDelayBandLimited)
{
    auto echo = makeEcho (1000.0f);
    juce::AudioBuffer<float> input (2, 4096);
    input.clear();
    input.setSample (0, 0, 1.0f); // left only: the line takes the mono mix, 0.5

    const auto output = runKernel (*echo, input);
    // Height 0.5 is the mono mix of left 1 and right 0. The 3096 samples cover the rest of the
    // output after the 1000-sample delay.
    const auto expected = bandLimitedImpulse (4096 - 1000, 0.5f);

    // With blend 1 the dry signal is gone and the line is still empty, so the output must be
    // exactly zero before the delay elapses.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << i;
    for (int i = 1000; i < 4096; ++i)
    {
        ASSERT_NEAR (output.getSample (0, i), expected[(size_t) (i - 1000)], 1.0e-6f) << i;
        // Both taps read the same delay, so the right side is the same.
        ASSERT_EQ (output.getSample (1, i), output.getSample (0, i)) << i;
    }
    // The echo must be audible right at its onset, not only match a tiny reference.
    EXPECT_GT (output.getMagnitude (0, 1000, 4), 0.1f);
}

// The kernel keeps its own delay line and filters for speed; they must give
// what JUCE's DelayLine (Lagrange3rd) and IIR filters give, with the sweep's
// cosine taken sample by sample.
TEST (RplsKernel, MatchesJuceDelayLineAndFiltersOnASweptEcho)
{
    constexpr int total = 3 * 44100;
    const auto input = makeNoise (2, total, 0.5f);
    // Sweep of 3000 ± 1500 samples, feedback 0.6, width 0.7.
    auto echo = makeEcho (3000.0f, 0.6f, 1500.0f, 0.7f);
    echo->blend = 0.8f;
    echo->modRate = 1.7f;
    // Chunks of 333 put block edges at odd places, so any state lost between calls shows up as a
    // mismatch.
    const auto output = runKernel (*echo, input, 333);

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> line;
    // 44100 × 4.6 in double is just under 202860 and truncates to 202859, the kernel's ringLength.
    const auto ringLength = (int) (rate * 4.6);
    line.setMaximumDelayInSamples (ringLength);
    // One channel: both taps read the same mono line.
    line.prepare ({rate, 512, 1});
    juce::dsp::IIR::Filter<float> highpass[2], lowpass[2];
    for (int t = 0; t < 2; ++t)
    {
        highpass[t].coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 60.0f, 0.707f);
        lowpass[t].coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 11000.0f, 0.707f);
        highpass[t].reset();
        lowpass[t].reset();
    }

    // The half-cycle offset inverts the second cosine, so before clamping d2 = 6000 − d1; at
    // phase1 0, d1 is 4500 and d2 is 1500.
    double phase1 = 0.0, phase2 = 0.5;
    // Feedback comes from the previous sample's filtered taps.
    float lastFeedback = 0.0f;
    // The same limits the kernel uses: at least 8 samples, at most 8 short of the ring.
    const auto clamp = [&] (float d) { return d < 8.0f ? 8.0f : std::min ((float) (ringLength - 8), d); };
    auto largestError = 0.0f;

    for (int i = 0; i < total; ++i)
    {
        const auto left = input.getSample (0, i);
        const auto right = input.getSample (1, i);
        // Push before pop, so a delay of d reads the sample written d steps back.
        line.pushSample (0, (left + right) * 0.5f + 0.6f * lastFeedback);
        // The increment goes through float first, as the kernel stores modRate as a float.
        phase1 += (double) 1.7f / rate;
        phase2 += (double) 1.7f / rate;
        // Keeps each phase in [0, 1).
        phase1 -= phase1 >= 1.0 ? 1.0 : 0.0;
        phase2 -= phase2 >= 1.0 ? 1.0 : 0.0;
        // For example, phase1 0.25 gives a cosine of 0 and a delay of 3000.
        const auto d1 = clamp ((float) std::cos (6.283185307179586 * phase1) * 1500.0f + 3000.0f);
        const auto d2 = clamp ((float) std::cos (6.283185307179586 * phase2) * 1500.0f + 3000.0f);
        // The first pop leaves the read pointer alone, so both taps use the same write position.
        // The second pop advances it once per sample.
        const auto t1 = line.popSample (0, d1, false);
        const auto t2 = line.popSample (0, d2, true);
        const auto k1 = lowpass[0].processSample (highpass[0].processSample (t1));
        const auto k2 = lowpass[1].processSample (highpass[1].processSample (t2));
        // Average of the two filtered taps, held to ±0.9.
        lastFeedback = juce::jlimit (-0.9f, 0.9f, (k1 + k2) * 0.5f);
        // With width 0.7, a = 0.15 and c = 0.85: each side takes 85% of its own tap and 15% of the
        // other. Width 1 gives full separation, width 0 an even mix.
        const auto a = (1.0f - 0.7f) * 0.5f;
        const auto c = (1.0f + 0.7f) * 0.5f;
        // blend 0.8: 80% wet, 20% dry.
        const auto expectedLeft = (a * k2 + c * k1) * 0.8f + left * 0.2f;
        const auto expectedRight = (a * k1 + c * k2) * 0.8f + right * 0.2f;

        largestError = std::max (largestError, std::abs (output.getSample (0, i) - expectedLeft));
        largestError = std::max (largestError, std::abs (output.getSample (1, i) - expectedRight));
    }

    EXPECT_LT (largestError, 1.0e-6f);
    // One second of output from the second second on must carry signal, so the match is not
    // between two silences.
    EXPECT_GT (output.getRMSLevel (0, 44100, 44100), 0.1f);
}

TEST (RplsKernel, DelayIsHeldBetween8AndEightShortOfTheLine)
{
    struct Case
    {
        float delaySamples;
        float depthSamples;
        int expectedDelay;
    };

    // 1.0e6 is held at 202859 − 8 = 202851. Zero is raised to 8. A 5 ± 2 sweep stays between 3 and
    // 7, so it is held at 8 throughout.
    const Case cases[] = {
        {1.0e6f, 0.0f, 202859 - 8}, // past the line: its far end
        {0.0f, 0.0f, 8},
        {5.0f, 2.0f, 8}, // swept between 3 and 7: always 8
    };

    for (const auto& c : cases)
    {
        auto echo = makeEcho (c.delaySamples, 0.0f, c.depthSamples);
        ASSERT_EQ (echo->ringLength, 202859); // 4.6 s, truncated
        // Just long enough for the echo plus 1024 samples of margin.
        juce::AudioBuffer<float> input (2, c.expectedDelay + 1024);
        input.clear();
        input.setSample (0, 0, 1.0f);
        input.setSample (1, 0, 1.0f);

        const auto output = runKernel (*echo, input, 4096);
        // Both inputs are 1, so the mono mix is 1 and the echo's first sample clears 1e-3 exactly
        // at the delay.
        EXPECT_EQ (firstAbove (output, 0, 1.0e-3f), c.expectedDelay) << c.delaySamples;
        EXPECT_EQ (firstAbove (output, 1, 1.0e-3f), c.expectedDelay) << c.delaySamples;
    }
}

TEST (RplsKernel, MarkerTrailsTheWritePositionByTheTapDelay)
{
    auto echo = makeEcho (1000.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    processRpls (*echo, block);

    const auto length = 202859.0f;
    // After one 512-sample block the write position sits at 512 of the ring, given as a fraction
    // of its length.
    EXPECT_FLOAT_EQ (echo->visualizer.writePosition.load(), 512.0f / length);
    // The tap reads 1000 samples behind the write position, wrapped forward by the ring length:
    // (512 − 1000 + 202859) / 202859.
    EXPECT_FLOAT_EQ (echo->visualizer.markers[0].load(), (512.0f - 1000.0f + length) / length);
    // Marker slots the echo does not use stay at -1.
    for (int m = 1; m < VisualizerState::numMarkers; ++m)
        EXPECT_EQ (echo->visualizer.markers[m].load(), -1.0f);
}

TEST (RplsKernel, FeedbackSampleNeverLeavesPlusMinus09)
{
    // High feedback with 200 samples of sweep, driven by noise of amplitude 20 for 400 blocks.
    auto echo = makeEcho (300.0f, 0.85f, 200.0f, 0.5f);
    auto maxFeedback = 0.0f;

    for (int block = 0; block < 400; ++block)
    {
        // The block number is the seed, so each block gets different noise.
        auto loud = makeNoise (2, blockSize, 20.0f, block);
        processRpls (*echo, loud);
        ASSERT_TRUE (allFinite (loud));
        ASSERT_LE (std::abs (echo->lastFeedback), 0.9f);
        maxFeedback = std::max (maxFeedback, std::abs (echo->lastFeedback));
    }

    // Exactly 0.9 shows the limit was reached, not just approached.
    EXPECT_EQ (maxFeedback, 0.9f); // the clamp did act
}

// Freezing (as the slot mapping does it: the fade target goes to 0) shuts the
// input out of the line within 30 ms while the echoes keep going round.
TEST (RplsKernel, FreezeFadesTheInputOutWithin30MsAndEchoesContinue)
{
    // 86 × 512.
    constexpr int freezeAt = 44032; // a block boundary, about 1 s in
    // One further second after the freeze.
    constexpr int total = freezeAt + 44100;
    const auto noise = makeNoise (2, total, 0.3f);

    // Runs a fresh echo over the same noise, optionally with one extra impulse at sample at, and
    // drops the input gain's target to 0 at the freeze block. Two runs differ only by that
    // impulse.
    const auto runWithExtraImpulse = [&] (int at)
    {
        auto echo = makeEcho (4410.0f, 0.5f);
        auto input = noise;
        if (at >= 0)
            input.setSample (0, at, 1.0f);

        // Starts as a copy of the input and is processed in place through views into its channel
        // pointers.
        juce::AudioBuffer<float> output (input);
        for (int start = 0; start < total; start += blockSize)
        {
            if (start == freezeAt)
                echo->inputGain.setTargetValue (0.0f);
            // The last view is shorter when total is not a multiple of 512.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                            juce::jmin (blockSize, total - start));
            processRpls (*echo, block);
        }
        return output;
    };

    const auto plain = runWithExtraImpulse (-1);
    // 1764 samples is 40 ms at 44.1 kHz; 441 is 10 ms.
    const auto after40Ms = runWithExtraImpulse (freezeAt + 1764);
    const auto after10Ms = runWithExtraImpulse (freezeAt + 441);

    auto differs = [&] (const juce::AudioBuffer<float>& other)
    {
        // Compares bit patterns, so even the smallest leftover of the impulse counts as a
        // difference.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
                if (std::memcmp (&other.getReadPointer (c)[i], &plain.getReadPointer (c)[i], sizeof (float)) != 0)
                    return true;
        return false;
    };

    // An unchanged output means the gain had reached zero before the impulse arrived.
    EXPECT_FALSE (differs (after40Ms)) << "input reached the line 40 ms into the freeze";
    EXPECT_TRUE (differs (after10Ms)) << "the fade must still pass input 10 ms in";

    // The echoes keep repeating, decaying by the feedback.
    const auto early = plain.getRMSLevel (0, freezeAt + 4410, 4410);
    const auto later = plain.getRMSLevel (0, freezeAt + 4 * 4410, 4410);
    EXPECT_GT (early, 0.02f);
    EXPECT_GT (later, 0.0f);
    EXPECT_LT (later, early * 0.5f);
}

TEST (RplsKernel, OffPassesTheInputWhileTheLineKeepsRunning)
{
    auto echo = makeEcho (1000.0f);
    // With on false the block must come out unchanged, while the line still records.
    echo->on = false;
    juce::AudioBuffer<float> first (2, blockSize);
    first.clear();
    first.setSample (0, 0, 1.0f);
    first.setSample (1, 0, 1.0f);
    const auto input = first;
    processRpls (*echo, first);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (first.getSample (c, i), input.getSample (c, i));
    // The display counter still advances by the whole block while off.
    EXPECT_EQ (echo->displayCounter, blockSize);

    // Switched on again, the echo of what came in while off arrives on time.
    echo->on = true;
    juce::AudioBuffer<float> second (2, 1024);
    second.clear();
    processRpls (*echo, second);
    // The impulse went in at sample 0 of the first block, so 1000 − 512 = 488 samples into this
    // block.
    EXPECT_EQ (firstAbove (second, 0, 1.0e-3f), 1000 - blockSize);
}

TEST (RplsKernel, MonoBlockGetsTheLeftResult)
{
    // Two identical states, so both runs start from the same conditions.
    auto stereoEcho = makeEcho (700.0f, 0.4f, 300.0f, 0.6f);
    auto monoEcho = makeEcho (700.0f, 0.4f, 300.0f, 0.6f);
    stereoEcho->blend = monoEcho->blend = 0.7f;

    const auto mono = makeNoise (1, 8192, 0.5f);
    juce::AudioBuffer<float> stereo (2, 8192);
    // The same signal on both channels gives the same mono mix as the single channel.
    stereo.copyFrom (0, 0, mono, 0, 0, 8192);
    stereo.copyFrom (1, 0, mono, 0, 0, 8192);

    const auto monoOut = runKernel (*monoEcho, mono, 300);
    const auto stereoOut = runKernel (*stereoEcho, stereo, 300);

    ASSERT_EQ (monoOut.getNumChannels(), 1);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (monoOut.getSample (0, i), stereoOut.getSample (0, i)) << i;
    EXPECT_GT (monoOut.getRMSLevel (0, 1000, 7000), 0.05f);
}
