/*
 * A command-line host that loads a plug-in bundle and either describes it or renders audio through
 * it. run parses every option into RenderSettings and a list of assignments, reads the input WAV
 * or makes a demo signal, then loads the bundle at the resulting sample rate. For render it
 * matches a mono input with a one-in, one-out layout, applies the assignments, renders and writes
 * the output WAV with peak, RMS and real-time factor.
 */
#include "PluginHost.h"

#include <iostream>

// Command-line stand-in for a DAW:
//   quorvale_host info   <bundle.vst3>
//   quorvale_host render <bundle.vst3> [--in in.wav] [--out out.wav] [--seconds S]
//                        [--rate HZ] [--block N] [--bpm BPM] [--set NAME|INDEX=VALUE]...
//                        [--note NOTE:START:LENGTH]...
namespace
{
int usage()
{
    std::cerr << "usage: quorvale_host info <bundle.vst3>\n"
                 "       quorvale_host render <bundle.vst3> [--in in.wav] [--out out.wav] [--seconds S]\n"
                 "                            [--rate HZ] [--block N] [--bpm BPM] [--set NAME|INDEX=VALUE]...\n"
                 "                            [--note NOTE:START_S:LENGTH_S]...\n";
    return 2;
}

int fail (const juce::String& message)
{
    std::cerr << "quorvale_host: " << message << "\n";
    return 1;
}

int run (const juce::StringArray& args)
{
    // The mode comes first and the bundle second; options start at index 2.
    if (args.size() < 2 || (args[0] != "info" && args[0] != "render"))
        return usage();

    host::RenderSettings settings;
    juce::File inputFile, outputFile{juce::File::getCurrentWorkingDirectory().getChildFile ("quorvale-render.wav")};
    double seconds = 6.0;
    juce::StringArray assignments;

    // Every option takes one value, so an option at the end with nothing after it prints the
    // usage.
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (i + 1 >= args.size())
            return usage();
        // The pre-increment consumes the value, so the loop's own increment moves to the next
        // option.
        const auto value = args[++i];

        if (option == "--in")
            inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--out")
            outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--seconds")
            seconds = value.getDoubleValue();
        else if (option == "--rate")
            settings.sampleRate = value.getDoubleValue();
        else if (option == "--block")
            settings.blockSize = value.getIntValue();
        else if (option == "--bpm")
            settings.bpm = value.getDoubleValue();
        else if (option == "--set")
            assignments.add (value);
        else if (option == "--note")
        {
            // Three colon-separated parts, note number, start and length in seconds: "60:0.5:1"
            // starts note 60 at 0.5 s for 1 s; the second field is always 100.
            const auto parts = juce::StringArray::fromTokens (value, ":", {});
            if (parts.size() != 3)
                return usage();
            settings.notes.push_back (
                {parts[0].getIntValue(), 100, parts[1].getDoubleValue(), parts[2].getDoubleValue()});
        }
        else
            return usage();
    }

    // Checked before any input is read, so with --in these limits apply to the --rate given, not
    // to the file's rate.
    if (settings.sampleRate < 8000.0 || settings.blockSize < 1 || seconds <= 0.0)
        return fail ("sample rate, block size and length must be positive");

    juce::AudioBuffer<float> input;
    // A default File means no --in was given.
    if (inputFile != juce::File())
    {
        juce::String error;
        double fileRate = 0.0;
        if (!host::readWav (inputFile, input, fileRate, error))
            return fail (error);
        // The file's rate replaces --rate, and its own length replaces --seconds.
        settings.sampleRate = fileRate;
    }
    else
    {
        // Only without an input file does --seconds set the length.
        input = host::makeDemoSignal (settings.sampleRate, seconds);
    }

    host::PluginHost pluginHost;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    // The plug-in is prepared at the final sample rate, which is why input is read before loading.
    if (const auto error = pluginHost.load (bundle, settings.sampleRate, settings.blockSize); error.isNotEmpty())
        return fail (error);

    // info still reads or generates the input before describing the plug-in.
    if (args[0] == "info")
    {
        std::cout << pluginHost.describe();
        return 0;
    }

    // A mono input gets a one-in, one-out layout; other channel counts keep the plug-in's default
    // layout.
    if (input.getNumChannels() == 1)
        pluginHost.setChannelLayout (1, 1);

    for (const auto& assignment : assignments)
        if (const auto error = pluginHost.applyAssignment (assignment); error.isNotEmpty())
            return fail (error);

    const auto result = pluginHost.render (input, settings);

    juce::String error;
    if (!host::writeWav (outputFile, result.output, settings.sampleRate, error))
        return fail (error);

    // The reported length is the input's sample count divided by the rate.
    std::cout << "rendered " << juce::String (input.getNumSamples() / settings.sampleRate, 2) << " s at "
              << settings.sampleRate << " Hz, blocks of " << settings.blockSize << ", " << settings.bpm << " bpm\n"
              << "output: " << outputFile.getFullPathName() << "\n"
              << "peak: " << juce::String (result.peak, 6) << " ("
              << juce::String (juce::Decibels::gainToDecibels (result.peak), 2) << " dBFS)\n"
              << "rms: " << juce::String (result.rms, 6) << " ("
              << juce::String (juce::Decibels::gainToDecibels (result.rms), 2) << " dBFS)\n"
              << "real-time factor: " << juce::String (result.realTimeFactor, 1) << "x\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up JUCE's GUI and message system for the whole run, as the plug-in expects inside a
    // host.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
