/*
 * Time-stretches stereo input recorded into a ring by reading it with four voices, each faded in
 * and out by a squared-sine window. When a window ends, its voice jumps by a random amount and
 * starts a new window. prepareGlaciers sizes the ring and places the voices, resetGlaciers clears
 * the ring and restarts every window, and processGlaciers records, mixes the voices at fixed pans
 * and publishes one marker per voice. The window oscillators are rebuilt at each block start from
 * the ages stored in the voices.
 */
#include "GlaciersKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "StereoRing.h"

void prepareGlaciers (GlaciersState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 12.0, sampleRate);

    // Spread over the ring and staggered in age so the windows overlap.
    for (int j = 0; j < GlaciersState::numVoices; ++j)
    {
        // With a 576000-sample ring, the voices start at 0, 144000, 288000 and 432000 samples.
        state.voices[j].readPosition = state.ringLength * j * 0.25;
        state.voices[j].age = j * 8000;
    }

    // A 500 ms window; processGlaciers treats any value below 1 as 1.
    state.windowSamples = (int32_t) (sampleRate * 0.5);
}

void resetGlaciers (GlaciersState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    for (auto& voice : state.voices)
        voice.age = 0;
}

void processGlaciers (GlaciersState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    const auto ringLength = state.ringLength;
    if (io.numChannels < 1 || ringLength < 1)
        return;

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    auto& visualizer = state.visualizer;

    // Samples read per output sample. Stretch 0.1 with pitch +12 gives 2 x 0.1 = 0.2.
    const auto advance = std::pow (2.0, state.pitch / 12.0) * state.stretch;
    const auto window = (float) juce::jmax (1, state.windowSamples);
    // A jump moves a voice by up to half of jumpScale either way. Diffusion 0.5 on a 576000-sample
    // ring gives jumpScale 115200, so up to 57600 samples.
    const auto jumpScale = (double) state.diffusion * ringLength * 0.4;
    const auto len = (double) ringLength;
    const auto on = state.on;
    const auto frozen = state.frozen;
    const auto blend = state.blend;

    // The spread leans left: pans 0.5 - 0.5w, 0.5 - 0.25w, 0.5, 0.5 + 0.25w.
    kernel::PanGains pans[GlaciersState::numVoices];
    for (int j = 0; j < GlaciersState::numVoices; ++j)
        pans[j] = kernel::equalPowerPan ((j * 0.25f - 0.5f) * state.width + 0.5f);

    // Each voice's window, sin (pi x age / window) squared, comes from a
    // sine and cosine turned on by pi / window per sample: exact at the start
    // of the block and at every jump, so a sine per voice and sample is saved.
    const auto stepAngle = juce::MathConstants<double>::pi / (double) window;
    const auto stepSin = std::sin (stepAngle);
    const auto stepCos = std::cos (stepAngle);
    double windowSin[GlaciersState::numVoices];
    double windowCos[GlaciersState::numVoices];
    for (int j = 0; j < GlaciersState::numVoices; ++j)
    {
        windowSin[j] = std::sin (stepAngle * state.voices[j].age);
        windowCos[j] = std::cos (stepAngle * state.voices[j].age);
    }

    auto writeIndex = state.writeIndex;
    auto sumOfSquares = 0.0f;

    for (int i = 0; i < io.numSamples; ++i)
    {
        const auto inL = io.left[i];
        const auto inR = io.right[i];

        if (!frozen)
            recordStereoFrame (ringL, ringR, writeIndex, ringLength, inL, inR, visualizer);

        if (!on)
            continue;

        auto wetL = 0.0f;
        auto wetR = 0.0f;

        for (int j = 0; j < GlaciersState::numVoices; ++j)
        {
            auto& voice = state.voices[j];

            // Checked before the read, so a voice whose stored age already exceeds the window,
            // such as a staggered start age against a short window, jumps on its first sample.
            if ((float) voice.age / window >= 1.0f)
            {
                // The jump is relative to where the voice stands.
                voice.readPosition =
                    kernel::wrapInto (((double) state.random.nextFloat() - 0.5) * jumpScale + voice.readPosition, len);
                voice.age = 0;
                windowSin[j] = 0.0;
                windowCos[j] = 1.0;
            }

            const auto w = (float) (windowSin[j] * windowSin[j]);
            const auto sL = kernel::readInterpolated (ringL, ringLength, voice.readPosition);
            const auto sR = kernel::readInterpolated (ringR, ringLength, voice.readPosition);
            // Each voice adds its windowed, panned read at a fixed gain of 0.375.
            wetL += pans[j].left * (w * sL) * 0.375f;
            wetR += pans[j].right * (w * sR) * 0.375f;

            voice.readPosition = kernel::wrapOnce (voice.readPosition + advance, len);
            ++voice.age;

            // Rotating by stepAngle moves the angle on one sample. nextSin holds the new sine so
            // that the cosine update still uses the old one.
            const auto nextSin = windowSin[j] * stepCos + windowCos[j] * stepSin;
            windowCos[j] = windowCos[j] * stepCos - windowSin[j] * stepSin;
            windowSin[j] = nextSin;
        }

        io.write (i, kernel::blendSample (inL, wetL, blend), kernel::blendSample (inR, wetR, blend));
        sumOfSquares += wetL * wetL + wetR * wetR;
    }

    state.writeIndex = writeIndex;

    showWritePosition (visualizer, writeIndex, ringLength);
    // Voice positions are shown as fractions of the ring, and the markers after them are cleared.
    for (int j = 0; j < GlaciersState::numVoices; ++j)
        visualizer.setMarker (j, (float) (state.voices[j].readPosition / len));
    clearMarkersFrom (visualizer, GlaciersState::numVoices);
    visualizer.updateActivity (sumOfSquares, io.numSamples);
}
