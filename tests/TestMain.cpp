#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// Tests never see the real user's folders: each test process gets a fresh
// HOME of its own (CTest runs tests in parallel, and preset tests empty their
// folder), under CTest's test folder or else under /tmp.
// Returns the folder it made, to be removed afterwards.
static std::string useTestHome()
{
    const char* home = std::getenv ("HOME");
    const auto underTestFolder = home != nullptr && std::string (home).find ("test-home") != std::string::npos;
    const auto base = underTestFolder ? std::string (home) : std::string ("/tmp");

    const auto testHome = base + "/quorvale-test-home-" + std::to_string ((long) getpid());
    setenv ("HOME", testHome.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (testHome + "/.config").c_str(), 1);
    return testHome;
}

// JUCE's message manager and singletons must exist for the processor and the
// preset code, as they do inside a host.
int main (int argc, char** argv)
{
    const auto madeHome = useTestHome();
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::File (madeHome).deleteRecursively();

    return result;
}
