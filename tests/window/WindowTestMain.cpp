#include "TestHome.h"
#include "XSession.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <thread>

// The window tests drive the plug-in's editor on a real X display. They run
// inside a JUCE application, whose message loop on the main thread handles
// the window system's events as in any desktop program, while the tests run
// on a thread of their own and wait for what the windows show.
namespace
{
class WindowTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "quorvale_window_tests"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        tests = std::thread (
            [this]
            {
                const auto result = RUN_ALL_TESTS();
                juce::MessageManager::callAsync (
                    [this, result]
                    {
                        setApplicationReturnValue (result);
                        quit();
                    });
            });
    }

    void shutdown() override { tests.join(); }

    // The run ends when the tests do, not before.
    void systemRequestedQuit() override {}

private:
    std::thread tests;
};
} // namespace

juce::JUCEApplicationBase* createWindowTestApplication() { return new WindowTestApplication(); }

int main (int argc, char* argv[])
{
    const auto madeHome = testing_support::useTestHome();
    testing::InitGoogleTest (&argc, argv);

    // Without a display the tests fail: a skipped run would pass unseen.
    if (const auto problem = window_testing::XSession::findProblem(); problem.isNotEmpty())
    {
        std::fprintf (stderr, "window tests cannot run: %s\n", problem.toRawUTF8());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createWindowTestApplication;
    const auto result = juce::JUCEApplicationBase::main (argc, (const char**) argv);

    juce::File (madeHome).deleteRecursively();
    return result;
}
