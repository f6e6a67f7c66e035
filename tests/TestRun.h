#pragma once

#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace testing_support
{
// Runs every test in a HOME of its own, with JUCE's message manager and
// singletons in place, as the processor and the preset code find them inside
// a host; the test HOME is removed afterwards.
inline int runAllTests (int& argc, char** argv)
{
    const auto madeHome = useTestHome();
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::File (madeHome).deleteRecursively();

    return result;
}
} // namespace testing_support
