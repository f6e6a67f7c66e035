/*
 * Measures the message thread's CPU share while a plug-in editor is open: initialise parses the
 * arguments, loads the bundle through PluginHost, applies each --set assignment and opens an
 * EditorSession with real-time audio. Control then moves by one-shot timers on the message thread,
 * from initialise through beginMeasuring to endMeasuring and finish, after a warmup and then a
 * measuring period. Both threads' CPU seconds are read from /proc at the start and end, and the
 * start readings are kept in member fields between the two timers.
 */
#include "EditorSession.h"
#include "PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

// How much of the message thread an open editor costs, as a user meets it:
// loads the bundle like a DAW, opens its editor in a desktop window at a
// given scale, feeds it audio in real time on a thread of its own, and
// reports the message thread's CPU (from /proc) over a number of seconds.
//   quorvale_editor_cpu <bundle.vst3> [--scale S] [--seconds N] [--warmup W] [--set NAME|INDEX=VALUE]...
namespace
{
struct Options
{
    juce::File bundle;
    float scale = 1.0f;
    double seconds = 20.0;
    double warmup = 3.0;
    juce::StringArray assignments;
};

// The bundle comes first and every option takes exactly one value; an unknown option fails the
// parse.
bool parse (const juce::StringArray& args, Options& options)
{
    if (args.isEmpty())
        return false;

    options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        const auto& option = args[i];
        const auto& value = args[i + 1];
        if (option == "--scale")
            options.scale = value.getFloatValue();
        else if (option == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (option == "--warmup")
            options.warmup = value.getDoubleValue();
        else if (option == "--set")
            options.assignments.add (value);
        else
            return false;
    }

    // The count must be odd, so a trailing option without a value fails: "x.vst3 --scale" has two
    // arguments and is rejected; a non-numeric scale reads as 0 and is rejected too.
    return args.size() % 2 == 1 && options.scale > 0.0f && options.seconds > 0.0 && options.warmup >= 0.0;
}

// User plus system CPU seconds a thread of this process has used so far.
double threadCpuSeconds (pid_t tid)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (tid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());

    // The command name may hold spaces; the fields after it are plain.
    const auto afterName = text.rfind (')');
    if (afterName == std::string::npos)
        return 0.0;

    std::istringstream fields (text.substr (afterName + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index)
    {
        // Fields 14 and 15 are user and system time in clock ticks.
        if (index == 14)
            utime = std::stoull (field);
        if (index == 15)
        {
            stime = std::stoull (field);
            break;
        }
    }

    // 250 ticks at 100 ticks per second give 2.5 s.
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

class EditorCpuApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "quorvale_editor_cpu"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // finish only sets the return value and asks to quit, so returning here stops initialise
        // from going on.
        if (!parse (getCommandLineParameterArray(), options))
            return finish ("usage: quorvale_editor_cpu <bundle.vst3> [--scale S] [--seconds N] [--warmup W] "
                           "[--set NAME|INDEX=VALUE]...",
                           2);

        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 512;
        if (const auto error = pluginHost.load (options.bundle, sampleRate, blockSize); error.isNotEmpty())
            return finish (error, 1);

        for (const auto& assignment : options.assignments)
            if (const auto error = pluginHost.applyAssignment (assignment); error.isNotEmpty())
                return finish (error, 1);

        session =
            std::make_unique<host::EditorSession> (*pluginHost.getInstance(), sampleRate, blockSize, options.scale);
        if (session->getEditor() == nullptr)
            return finish ("the plug-in made no editor", 1);

        // initialise runs on the message thread, so this is the id whose CPU is measured.
        messageTid = gettid();
        juce::Timer::callAfterDelay ((int) (options.warmup * 1000.0), [this] { beginMeasuring(); });
    }

    void shutdown() override { session.reset(); }

    void systemRequestedQuit() override { quit(); }

private:
    void beginMeasuring()
    {
        startCpu = threadCpuSeconds (messageTid);
        // The audio thread's id is read through an atomic, as that thread stores it itself.
        startAudioCpu = threadCpuSeconds (session->getAudio()->tid.load());
        startWall = juce::Time::getMillisecondCounterHiRes();
        juce::Timer::callAfterDelay ((int) (options.seconds * 1000.0), [this] { endMeasuring(); });
    }

    void endMeasuring()
    {
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - startWall) / 1000.0;
        // Percent of one core: 1.5 CPU seconds over 20 wall seconds is 7.5 %.
        const auto message = 100.0 * (threadCpuSeconds (messageTid) - startCpu) / wall;
        const auto audioCpu = 100.0 * (threadCpuSeconds (session->getAudio()->tid.load()) - startAudioCpu) / wall;

        std::cout << "scale " << juce::String (options.scale, 2) << ", editor " << session->getEditor()->getWidth()
                  << " x " << session->getEditor()->getHeight() << ", " << juce::String (wall, 1)
                  << " s: message thread " << juce::String (message, 1) << " % of a core, audio thread "
                  << juce::String (audioCpu, 1) << " %" << std::endl;
        finish ({}, 0);
    }

    void finish (const juce::String& error, int code)
    {
        if (error.isNotEmpty())
            std::cerr << "quorvale_editor_cpu: " << error << std::endl;
        setApplicationReturnValue (code);
        quit();
    }

    Options options;
    host::PluginHost pluginHost;
    std::unique_ptr<host::EditorSession> session;
    pid_t messageTid = 0;
    double startCpu = 0.0, startAudioCpu = 0.0, startWall = 0.0;
};
} // namespace

START_JUCE_APPLICATION (EditorCpuApplication)
