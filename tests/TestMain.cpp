#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager and singletons must exist for the processor and the
// preset code, as they do inside a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
