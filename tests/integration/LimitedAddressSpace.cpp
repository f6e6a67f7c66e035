/*
 * Spawns the current test executable again with the child flag, a temporary file holding the host
 * state and a limit in MiB, then polls the child until it ends or a minute passes, and reports how
 * it ended as a ChildEnd. In the child, runLimitedChild applies the limit before anything else,
 * switches to a test home, loads the bundle, applies the state, renders a quarter second of demo
 * signal and exits with a code that names the step that failed. The limit reaches the child
 * through RLIMIT_AS, or under AddressSanitizer through ASAN_OPTIONS in the spawned environment
 * instead.
 */
#include "LimitedAddressSpace.h"

#include "PluginHost.h"
#include "TestHome.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// The parent's environment is copied into the child's, so the child inherits everything apart from
// the ASan options.
extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define QUORVALE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVALE_UNDER_ASAN 1
#endif
#endif

namespace testing_support
{
namespace
{
#if QUORVALE_UNDER_ASAN
// AddressSanitizer reserves terabytes of address space for its shadow when the
// process starts, so a limit on the address space would stop the child before
// it begins. Its allocator refuses any single request above the limit instead.
std::vector<std::string> childEnvironment (int limitMiB)
{
    std::vector<std::string> environment;
    std::string options = "max_allocation_size_mb=" + std::to_string (limitMiB);
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        // The 13 is the length of "ASAN_OPTIONS=". An existing entry is left out of the copy and
        // its value is put ahead of the new option, so exactly one entry reaches the child: with
        // "detect_leaks=0" and a limit of 512 the child gets
        // "ASAN_OPTIONS=detect_leaks=0:max_allocation_size_mb=512".
        if (std::strncmp (*entry, "ASAN_OPTIONS=", 13) == 0)
            options = std::string (*entry + 13) + ":" + options;
        else
            environment.emplace_back (*entry);
    }
    environment.push_back ("ASAN_OPTIONS=" + options);
    return environment;
}

// Under ASan the limit travels in the environment alone, so the child sets no rlimit.
void limitAddressSpace (int) {}
#else
std::vector<std::string> childEnvironment (int)
{
    std::vector<std::string> environment;
    for (auto** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back (*entry);
    return environment;
}

void limitAddressSpace (int limitMiB)
{
    // The value is widened to rlim_t before the shift by 20 turns MiB into bytes, so 4096 gives
    // 4294967296 without int overflow. Soft and hard limits are equal, so the child cannot raise
    // its own limit.
    const auto bytes = (rlim_t) limitMiB << 20;
    const rlimit limit{bytes, bytes};
    // Exit code 3 marks a limit that could not be set, apart from 2 for bad arguments, 4 for a
    // failed load or read and 5 for a bad render.
    if (setrlimit (RLIMIT_AS, &limit) != 0)
        std::_Exit (3);
}
#endif

// The pointers stay valid only while texts lives unchanged, and the trailing null ends the array
// as posix_spawn expects for argv and envp.
std::vector<char*> pointersTo (std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back (text.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

juce::String ChildEnd::describe() const
{
    switch (way)
    {
        case Way::exited:
            return "exited with " + juce::String (code);
        case Way::signalled:
            return "ended by signal " + juce::String (code) + " (" + juce::String (strsignal (code)) + ")";
        case Way::timedOut:
            return "still running after its time was up";
        case Way::notStarted:
            break;
    }
    return "could not be started";
}

ChildEnd setStateInLimitedAddressSpace (const juce::MemoryBlock& hostState, int limitMiB)
{
    // The temporary file lives until this function returns, which happens only after the child has
    // ended, so the child can always read it. An empty ChildEnd means notStarted.
    const juce::TemporaryFile stateFile;
    if (!stateFile.getFile().replaceWithData (hostState.getData(), hostState.getSize()))
        return {};

    std::vector<std::string> arguments{
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
        limitedChildFlag, stateFile.getFile().getFullPathName().toStdString(), std::to_string (limitMiB)};
    auto environment = childEnvironment (limitMiB);
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    pid_t child = 0;
    if (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return {};

    // Loading the bundle and rendering a quarter second takes a second or two;
    // a child that is still busy after a minute is stuck.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    for (;;)
    {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, so the deadline is checked
        // between 20 ms sleeps.
        const auto ended = waitpid (child, &status, WNOHANG);
        if (ended == child)
        {
            if (WIFSIGNALED (status))
                return {ChildEnd::Way::signalled, WTERMSIG (status)};
            return {ChildEnd::Way::exited, WEXITSTATUS (status)};
        }
        if (ended < 0)
            return {};
        if (std::chrono::steady_clock::now() > deadline)
        {
            // The blocking waitpid after SIGKILL reaps the killed child before the result is
            // returned.
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return {ChildEnd::Way::timedOut, 0};
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

int runLimitedChild (int argc, char** argv)
{
    // The arguments are the program, the flag, the state file path and the limit in MiB.
    if (argc != 4)
        return 2;

    // The limit comes first, so that the plug-in's whole life falls under it.
    limitAddressSpace (std::atoi (argv[3]));

    // The inner block destroys the host and the JUCE initialiser before the test home is deleted.
    const auto madeHome = useTestHome();
    auto result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        host::PluginHost pluginHost;
        juce::MemoryBlock hostState;
        // A non-empty result from load counts as a failed load.
        if (pluginHost.load (juce::File{QUORVALE_BUNDLE_PATH}).isNotEmpty() ||
            !juce::File (argv[2]).loadFileAsData (hostState))
        {
            result = 4;
        }
        else
        {
            pluginHost.setState (hostState);
            host::RenderSettings settings;
            const auto rendered = pluginHost.render (host::makeDemoSignal (settings.sampleRate, 0.25), settings);
            // isfinite rejects NaN and infinity, and an RMS below 0.01 counts as silence, so both
            // fail with 5.
            if (!std::isfinite (rendered.rms) || rendered.rms < 0.01f)
                result = 5;
        }
    }
    juce::File (madeHome).deleteRecursively();
    return result;
}
} // namespace testing_support
