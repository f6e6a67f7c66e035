#pragma once

#include <juce_core/juce_core.h>

// A constant UTF-8 text of the table. It becomes a juce::String as UTF-8
// (never as ASCII, which would garble the Japanese texts or assert), so
// `juce::String s = row.description;` and `setTooltip (param.tooltip)` are right.
struct Utf8Text
{
    constexpr Utf8Text() noexcept = default;
    constexpr Utf8Text (const char* text) noexcept : utf8 (text) {}

    juce::String toString() const { return utf8 != nullptr ? juce::String::fromUTF8 (utf8) : juce::String(); }
    operator juce::String() const { return toString(); }
    bool isEmpty() const noexcept { return utf8 == nullptr || *utf8 == 0; }

    const char* utf8 = nullptr;
};

// One knob of an algorithm: its slot A id (slot B appends "_b"), its caption,
// its tooltip, the range SPORE draws from (in the parameter's units) and how
// far drift moves it (normalised units per unit of "drift"; 0 never drifts).
struct AlgorithmParamInfo
{
    const char* id = nullptr;
    const char* label = nullptr;
    Utf8Text tooltip;
    float sporeMin = 0.0f;
    float sporeMax = 0.0f;
    float driftDepth = 0.0f;
};

struct AlgorithmInfo
{
    enum SyncMode
    {
        noSync = 0,
        syncTimeMs = 1,
        syncRateHz = 2,
    };

    const char* name = nullptr;
    const char* displayName = nullptr;
    Utf8Text description;
    int numParams = 0;
    // Entries from numParams on are empty: null texts, all numbers 0.
    AlgorithmParamInfo params[5];
    // Slot A id of the tempo-sync choice, null when the algorithm has none.
    const char* syncParamId = nullptr;
    // Position in params of the parameter that tempo sync replaces, -1 when none.
    int syncParamIndex = -1;
    int syncMode = noSync;
};

inline constexpr int numAlgorithmRows = 11;
inline constexpr int numSyncChoices = 15;

// In algorithm-index order: the value of "algorithm", and "algorithm_b" minus one.
extern const AlgorithmInfo algorithmTable[numAlgorithmRows];

// Length in beats (quarter notes) of each tempo-sync choice; "Free" is 0.
extern const double syncBeats[numSyncChoices];
