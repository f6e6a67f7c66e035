#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager and singletons must exist for the processor and the
// preset code, as they do inside a host.
int main (int argc, char** argv)
{
    const auto madeHome = testing_support::useTestHome();
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::File (madeHome).deleteRecursively();

    return result;
}
