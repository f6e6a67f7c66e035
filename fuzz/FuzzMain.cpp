// JUCE's leak detectors and singletons expect an initialised runtime.
#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI runtime;
    return 0;
}
