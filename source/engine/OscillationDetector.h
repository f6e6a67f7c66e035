#pragma once

// Lights the editor's "OSC" lamp when the plug-in keeps producing a loud
// output from a silent input for more than a second: a feedback path that has
// run away. The time decays four times faster than it grows, so the lamp goes
// out soon after the condition ends.
//
// Levels are the block's RMS over all channels; returns the warning state.
inline bool advanceOscillationTime (double& seconds, float inputLevel, float outputLevel, int numSamples,
                                    double sampleRate) noexcept
{
    const auto blockSeconds = numSamples / sampleRate;
    if (inputLevel < 0.005f && outputLevel > 0.35f)
        seconds += blockSeconds;
    else
        seconds = seconds - 4.0 * blockSeconds > 0.0 ? seconds - 4.0 * blockSeconds : 0.0;

    return seconds > 1.0;
}
