#include "LimitedAddressSpace.h"
#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <string_view>

// As TestMain.cpp, and the same binary serves as the child that one bundle
// test starts in a limited address space.
int main (int argc, char** argv)
{
    if (argc > 1 && std::string_view (argv[1]) == testing_support::limitedChildFlag)
        return testing_support::runLimitedChild (argc, argv);

    const auto madeHome = testing_support::useTestHome();
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();

    juce::File (madeHome).deleteRecursively();

    return result;
}
