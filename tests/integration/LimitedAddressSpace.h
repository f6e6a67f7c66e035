#pragma once

// Host states handed to the built bundle in a child process whose address
// space is limited, as on a machine that does not overcommit memory: there a
// request far beyond what a state holds fails, as it would for a user, where
// this machine would grant it and never touch most of it.
#include <juce_core/juce_core.h>

namespace testing_support
{
// How the child ended.
struct ChildEnd
{
    enum class Way
    {
        exited,
        signalled,
        timedOut,
        notStarted
    };

    Way way = Way::notStarted;
    int code = 0; // the exit code, or the signal

    bool succeeded() const { return way == Way::exited && code == 0; }
    juce::String describe() const;
};

// Runs the test binary again as a child that limits its address space to
// `limitMiB`, loads the bundle, sets `hostState`, renders a quarter second and
// exits 0 when the plug-in came through all of it.
ChildEnd setStateInLimitedAddressSpace (const juce::MemoryBlock& hostState, int limitMiB);

// The child's side: main() hands over when the first argument is this flag.
constexpr const char* limitedChildFlag = "--set-state-in-limited-address-space";
int runLimitedChild (int argc, char** argv);
} // namespace testing_support
