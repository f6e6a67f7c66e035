#include "engine/kernels/ReelsKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kernel_testing;

namespace
{
std::unique_ptr<ReelsState> makeReels (double sampleRate = 44100.0)
{
    auto state = std::make_unique<ReelsState>();
    prepareReels (*state, sampleRate, 512);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    state->speed = 1.0f;
    state->wow = 0.0f;
    state->flutter = 0.0f;
    state->saturation = 0.0f;
    state->width = 1.0f;
    return state;
}

} // namespace

TEST (ReelsKernel, UnitSpeedWithoutWowFlutterOrSaturationPlaysTheInputThroughTheWidth)
{
    for (const auto width : {1.0f, 0.5f, 0.0f})
        for (const auto blockSize : {512, 37})
        {
            auto reels = makeReels();
            reels->width = width;
            const auto input = makeNoise (2, 20000, 0.5f, 11);
            auto output = input;
            processInBlocks (processReels, *reels, output, blockSize);

            for (int i = 0; i < 20000; ++i)
            {
                const auto l = input.getSample (0, i);
                const auto r = input.getSample (1, i);
                const auto mid = (l + r) * 0.5f;
                const auto side = (l - r) * 0.5f * width;
                ASSERT_NEAR (output.getSample (0, i), mid + side, 1.0e-6f) << "width " << width << " sample " << i;
                ASSERT_NEAR (output.getSample (1, i), mid - side, 1.0e-6f) << "width " << width << " sample " << i;
            }

            EXPECT_DOUBLE_EQ (reels->readHead, 20000.0);
            EXPECT_FLOAT_EQ (reels->visualizer.markers[0].load(), 20000.0f / reels->ringLength);
        }
}

TEST (ReelsKernel, SaturationFollowsTheScaledTanhCurve)
{
    struct Case
    {
        float saturation;
        bool saturates;
    };

    for (const auto& c :
         {Case{1.0f, true}, Case{0.5f, true}, Case{0.0015f, true}, Case{0.001f, false}, Case{0.0f, false}})
    {
        const auto k = (double) (c.saturation * 4.0f + 1.0f);
        auto reels = makeReels();
        reels->saturation = c.saturation;

        // A sweep across and beyond full scale, the left channel mirrored.
        constexpr int n = 4096;
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto x = -1.5f + 3.0f * (float) i / (float) (n - 1);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        const auto input = buffer;
        processInBlocks (processReels, *reels, buffer, 512);

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto x = (double) input.getSample (ch, i);
                const auto expected = c.saturates ? std::tanh (k * x) / std::tanh (k) : x;
                ASSERT_NEAR (buffer.getSample (ch, i), expected, 4.0e-7) << "saturation " << c.saturation << " x " << x;
            }
    }

    // The listed point: at saturation 1 a sample of 0.5 becomes tanh (2.5) / tanh (5).
    auto reels = makeReels();
    reels->saturation = 1.0f;
    juce::AudioBuffer<float> half (2, 64);
    half.clear();
    half.setSample (0, 10, 0.5f);
    half.setSample (1, 10, 0.5f);
    processReels (*reels, half);
    EXPECT_NEAR (half.getSample (0, 10), std::tanh (2.5) / std::tanh (5.0), 2.0e-7);
    EXPECT_EQ (half.getSample (0, 11), 0.0f);
}

TEST (ReelsKernel, ZeroSpeedIsHeldAroundOnePlaceByWowAndFlutter)
{
    struct Case
    {
        float wow;
        float flutter;
        double largestExcursion; // the swing of the lag, in samples
    };

    // Wow reads the tape up to 0.04 x 44100 / (2 pi 0.7) x 2 = 802 samples
    // behind the head, flutter 0.015 x 44100 / (2 pi 7.5) x 2 = 28.
    for (const auto& c :
         {Case{0.0f, 0.0f, 0.0}, Case{1.0f, 0.0f, 802.0}, Case{0.0f, 1.0f, 28.1}, Case{1.0f, 1.0f, 830.1}})
    {
        auto reels = makeReels();
        reels->speed = 0.0f;
        reels->wow = c.wow;
        reels->flutter = c.flutter;
        reels->readHead = 100000.0;

        auto lowest = 100000.0;
        auto highest = 100000.0;
        for (int b = 0; b < 300; ++b)
        {
            auto block = makeNoise (2, 441, 0.5f, b);
            processReels (*reels, block);
            ASSERT_EQ (reels->readHead, 100000.0);
            const auto readPosition = (double) reels->visualizer.markers[0].load() * reels->ringLength;
            lowest = std::min (lowest, readPosition);
            highest = std::max (highest, readPosition);
        }

        EXPECT_LE (highest, 100000.01) << "never ahead of the head";
        EXPECT_LE (highest - lowest, c.largestExcursion + 1.0) << "wow " << c.wow << " flutter " << c.flutter;
        EXPECT_GE (highest - lowest, c.largestExcursion * 0.9) << "wow " << c.wow << " flutter " << c.flutter;
    }
}

TEST (ReelsKernel, TapeIsReadBehindTheHeadByTheWowAndFlutterSwing)
{
    // The head gains the speed per sample; the tape is read behind it by
    // wow x 0.04 / wowStep x (1 - cos (wow phase)) + flutter x 0.015 /
    // flutterStep x (1 - cos (flutter phase)), each phase stepping first, so
    // that the pitch swings by wow x 0.04 and flutter x 0.015.
    auto reels = makeReels (48000.0);
    reels->speed = 0.7f;
    reels->wow = 0.8f;
    reels->flutter = 0.6f;

    auto head = 0.0;
    auto wowPhase = 0.0;
    auto flutterPhase = 0.0;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto wowStep = twoPi * 0.7 / 48000.0;
    const auto flutterStep = twoPi * 7.5 / 48000.0;
    const auto ringLength = (double) reels->ringLength;

    for (int b = 0; b < 1000; ++b)
    {
        const auto blockSize = 1 + (b * 7) % 700;
        auto block = makeNoise (2, blockSize, 0.5f, b);
        processReels (*reels, block);

        for (int i = 0; i < blockSize; ++i)
        {
            wowPhase = std::fmod (wowPhase + wowStep, twoPi);
            flutterPhase = std::fmod (flutterPhase + flutterStep, twoPi);
            head = std::fmod (head + (double) 0.7f, ringLength);
        }

        const auto lag = (double) 0.8f * 0.04 / wowStep * (1.0 - std::cos (wowPhase)) +
                         (double) 0.6f * 0.015 / flutterStep * (1.0 - std::cos (flutterPhase));
        const auto readPosition = std::fmod (head - lag + ringLength, ringLength);

        ASSERT_NEAR (reels->readHead, head, 1.0e-6) << "block " << b;
        ASSERT_NEAR (reels->visualizer.markers[0].load(), readPosition / ringLength, 1.0e-7) << "block " << b;
        ASSERT_NEAR (std::sin (reels->wowPhase), std::sin (wowPhase), 1.0e-9);
        ASSERT_NEAR (std::sin (reels->flutterPhase), std::sin (flutterPhase), 1.0e-9);
    }
}

namespace
{
// Each input sample carries its own index, so every output sample tells how
// long ago it was recorded. Saturation is off to keep the stamps readable.
juce::AudioBuffer<float> timeStamps (int first, int count)
{
    juce::AudioBuffer<float> buffer (2, count);
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, (float) (first + i));
    return buffer;
}
} // namespace

TEST (ReelsKernel, AtUnitSpeedTheTapeTrailsTheInputByTheWowAndFlutterSwingOnly)
{
    struct Case
    {
        float wow;
        float flutter;
        double sampleRate;
        double clearAtSeconds; // a clear mid-run leaves the oscillators mid-swing; -1 for none
    };

    const Case cases[] = {
        {0.3f, 0.3f, 48000.0, -1.0}, // the defaults
        {0.3f, 0.3f, 48000.0, 2.37}, {1.0f, 1.0f, 44100.0, -1.0},
        {1.0f, 1.0f, 48000.0, 4.11}, {0.0f, 0.0f, 48000.0, 3.0},
    };

    for (const auto& c : cases)
    {
        auto reels = std::make_unique<ReelsState>(); // speed 1, wow and flutter 0.3, width 1
        prepareReels (*reels, c.sampleRate, 512);
        reels->wow = c.wow;
        reels->flutter = c.flutter;
        reels->saturation = 0.0f;
        reels->blend = 1.0f;

        // The lag's full swing: 0.08 / (2 pi 0.7) s of wow, 0.03 / (2 pi 7.5) s of flutter.
        const auto swing = (c.wow * 0.08 / (juce::MathConstants<double>::twoPi * 0.7) +
                            c.flutter * 0.03 / (juce::MathConstants<double>::twoPi * 7.5)) *
                           c.sampleRate;
        const auto total = (int) (9.0 * c.sampleRate);
        const auto clearAt = c.clearAtSeconds < 0.0 ? -1 : (int) (c.clearAtSeconds * c.sampleRate);
        const auto ringFilled = (int) (6.0 * c.sampleRate);

        auto oldest = 0.0;
        auto youngest = 1.0e9;
        constexpr int blockSize = 500;
        for (int start = 0; start < total; start += blockSize)
        {
            if (start == clearAt - clearAt % blockSize && clearAt >= 0)
                resetReels (*reels);

            auto block = timeStamps (start, blockSize);
            processReels (*reels, block);

            if (start < ringFilled)
                continue;
            for (int i = 0; i < blockSize; ++i)
            {
                const auto age = (double) (start + i) - (double) block.getSample (0, i);
                oldest = std::max (oldest, age);
                youngest = std::min (youngest, age);
            }
        }

        const auto label = juce::String ("wow ") + juce::String (c.wow) + " flutter " + juce::String (c.flutter) +
                           " at " + juce::String (c.sampleRate) + " clear " + juce::String (c.clearAtSeconds);
        EXPECT_LE (oldest, 0.05 * c.sampleRate) << label;
        EXPECT_LE (oldest, swing + 0.1) << label;
        EXPECT_GE (youngest, -0.1) << label << ": never newer than the input";
        if (c.wow > 0.0f)
            EXPECT_GE (oldest, swing * 0.95) << label << ": the lag really swings";
        else
            EXPECT_EQ (oldest, 0.0) << label;
    }
}

TEST (ReelsKernel, TurningWowAndFlutterBendsThePitchWithoutAJump)
{
    // At speed 1 the stamps read advance by the pitch: 1 plus or minus the
    // wobble. Switching the depths at once, at the wow's widest lag, must glide
    // the lag to its new swing rather than jump the read position.
    auto reels = makeReels (48000.0);
    reels->wow = 0.0f;
    reels->flutter = 0.0f;

    constexpr int blockSize = 480;
    auto previous = -1.0f;
    auto lowest = 1.0f;
    auto highest = 1.0f;
    for (int start = 0; start < 48000 * 3; start += blockSize)
    {
        // The wow phase passes pi, the widest lag, at 0.714 s.
        const auto on = start >= 34080 && start < 96000;
        reels->wow = on ? 1.0f : 0.0f;
        reels->flutter = on ? 1.0f : 0.0f;

        auto block = timeStamps (start, blockSize);
        processReels (*reels, block);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto stamp = block.getSample (0, i);
            if (previous >= 0.0f && stamp > 0.0f)
            {
                lowest = std::min (lowest, stamp - previous);
                highest = std::max (highest, stamp - previous);
            }
            previous = stamp;
        }
    }

    // Full wow and flutter bend by up to 5.5 %; the glide adds a little while
    // the depths change (about 6 % in all here).
    EXPECT_GE (lowest, 0.92f);
    EXPECT_LE (highest, 1.08f);
    EXPECT_LT (lowest, 0.97f) << "the pitch does swing";
    EXPECT_GT (highest, 1.03f) << "the pitch does swing";
}

TEST (ReelsKernel, WowSwingsAToneByFourPercentEitherWayThroughTheProcessor)
{
    QuorvaleFXProcessor processor;
    selectAlgorithms (processor, 4);
    setParameters (processor, {{"wet_only", 1.0f}, {"rl_wow", 1.0f}, {"rl_flutter", 0.0f}});
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // Four seconds of 1 kHz: nearly three turns of the 0.7 Hz wow.
    constexpr int total = 4 * 48000;
    juce::AudioBuffer<float> tone (2, total);
    for (int i = 0; i < total; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0));
    const auto output = render (processor, tone, 512);

    // The frequency of each cycle, from one rising zero crossing to the next
    // (saturation keeps the crossings where they are).
    std::vector<double> crossings;
    for (int i = 4800; i < total; ++i)
    {
        const auto a = output.getSample (0, i - 1);
        const auto b = output.getSample (0, i);
        if (a < 0.0f && b >= 0.0f)
            crossings.push_back (i - 1 + (double) a / (double) (a - b));
    }

    auto lowest = 1.0e9;
    auto highest = 0.0;
    for (size_t k = 1; k < crossings.size(); ++k)
    {
        const auto hertz = 48000.0 / (crossings[k] - crossings[k - 1]);
        lowest = std::min (lowest, hertz);
        highest = std::max (highest, hertz);
    }

    // Exactly 4 % either way at the turning points, give or take the
    // hundredths of a hertz by which the linear interpolation of the read moves
    // single zero crossings.
    constexpr auto resolution = 0.1;
    ASSERT_GT (crossings.size(), 3000u);
    EXPECT_GE (lowest, 960.0 - resolution);
    EXPECT_LE (highest, 1040.0 + resolution);
    EXPECT_LT (lowest, 970.0) << "the wow bends the pitch down";
    EXPECT_GT (highest, 1030.0) << "and up";
}

TEST (ReelsKernel, FrozenTapeReplaysTheRingAndOffLeavesTheBlock)
{
    auto reels = makeReels();
    const auto recorded = makeNoise (2, 1000, 0.5f, 4);
    auto block = recorded;
    processReels (*reels, block);

    // Frozen: the head runs on through the ring without new input.
    reels->frozen = true;
    reels->readHead = 0.0;
    auto replay = makeNoise (2, 1000, 0.5f, 5);
    processReels (*reels, replay);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (replay.getSample (0, i), recorded.getSample (0, i), 1.0e-6f);

    reels->frozen = false;
    reels->on = false;
    const auto input = makeNoise (2, 300, 0.5f, 6);
    auto passed = input;
    processReels (*reels, passed);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (passed.getSample (1, i), input.getSample (1, i));
    EXPECT_DOUBLE_EQ (reels->readHead, 1000.0);
    EXPECT_EQ (reels->writeIndex, 1300);
}

TEST (ReelsKernel, ExtremeSettingsAnyBlockSizeAndMonoStayFiniteAndInTheRing)
{
    struct Settings
    {
        float speed, wow, flutter, saturation, width, blend;
        double sampleRate;
    };

    const Settings cases[] = {
        {2.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 44100.0},
        {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 192000.0},
        {0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 8.0},
        {2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 100.0},
    };

    for (const auto& s : cases)
        for (const auto channels : {1, 2})
            for (const auto blockSize : {0, 1, 7, 63, 64, 65, 5000})
            {
                auto reels = makeReels (s.sampleRate);
                reels->speed = s.speed;
                reels->wow = s.wow;
                reels->flutter = s.flutter;
                reels->saturation = s.saturation;
                reels->width = s.width;
                reels->blend = s.blend;

                for (int b = 0; b < 6; ++b)
                {
                    reels->frozen = b >= 3;
                    // Loud and very loud input: the saturation must hold it.
                    auto block = makeNoise (channels, blockSize, b == 5 ? 1.0e6f : 4.0f, b);
                    processReels (*reels, block);
                    ASSERT_TRUE (allFinite (block));
                    ASSERT_GE (reels->readHead, 0.0);
                    ASSERT_LT (reels->readHead, (double) reels->ringLength);
                }
            }
}

TEST (ReelsKernel, MonoBlockReadsChannelZeroAsBothSides)
{
    auto reels = makeReels();
    reels->width = 1.0f;
    reels->saturation = 1.0f;
    const auto input = makeNoise (1, 700, 0.8f, 9);
    auto block = input;
    processReels (*reels, block);

    for (int i = 0; i < 700; ++i)
        ASSERT_NEAR (block.getSample (0, i), std::tanh (5.0 * input.getSample (0, i)) / std::tanh (5.0), 4.0e-7);
}

TEST (ReelsKernel, ProcessorMapsItsParametersInBothSlots)
{
    QuorvaleFXProcessor processor;
    selectAlgorithms (processor, 4, 4);
    setParameters (processor, {{"wet_only", 1.0f},
                               {"rl_speed", 1.0f},
                               {"rl_wow", 0.0f},
                               {"rl_flutter", 0.0f},
                               {"rl_sat", 0.0f},
                               {"width", 1.0f},
                               {"mix_b", 0.0f},
                               {"rl_speed_b", 0.5f},
                               {"rl_wow_b", 0.2f},
                               {"rl_flutter_b", 0.9f},
                               {"rl_sat_b", 0.7f}});
    processor.prepareToPlay (44100.0, 512);

    // Slot A plays the input unchanged; slot B runs with blend 0.
    const auto input = makeNoise (2, 8192, 0.3f, 12);
    const auto output = render (processor, input, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i), 1.0e-5f);

    const auto& a = processor.slotEngines[0].reels;
    EXPECT_DOUBLE_EQ (a.readHead, 8192.0);

    const auto& b = processor.slotEngines[1].reels;
    EXPECT_FLOAT_EQ (b.speed, 0.5f);
    EXPECT_FLOAT_EQ (b.wow, 0.2f);
    EXPECT_FLOAT_EQ (b.flutter, 0.9f);
    EXPECT_FLOAT_EQ (b.saturation, 0.7f);
    EXPECT_FLOAT_EQ (b.blend, 0.0f);
    // Half speed, moved by at most 2 x 80 samples of wow and 2 x 13 of flutter.
    EXPECT_NEAR (b.readHead, 4096.0, 190.0);
}
