#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// One row per algorithm parameter; both slots' algorithm parameters are made
// from these rows (slot B's ids and names get "_b" and "B: ").
struct ParameterSpec
{
    const char* id;
    const char* name;
    float min;
    float max;
    float defaultValue;
    bool isInteger;
};

inline constexpr int numParameterSpecs = 45;
inline constexpr int numSyncParams = 5;
inline constexpr int numAlgorithms = 11;
inline constexpr int numParameters = 116;

extern const std::array<ParameterSpec, numParameterSpecs> parameterSpecs;
extern const std::array<const char*, numSyncParams> syncParamIds;

const juce::StringArray& getSyncChoiceNames();
const juce::StringArray& getScaleNames();
const juce::StringArray& getAlgorithmNames();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Host order of the parameters (indices 0 to 115). The audio thread reads
// parameters through pointers cached at these indices, so slot B's ids never
// have to be put together while processing.
namespace ParamIndex
{
enum Global
{
    on = 0,
    freeze,
    mix,
    hpf,
    lpf,
    reso,
    inGain,
    outGain,
    wetOnly,
    drift,
    scale,
    algorithm,
    width,
};

inline constexpr int firstSpecA = 13;
inline constexpr int firstSyncA = firstSpecA + numParameterSpecs; // 58
inline constexpr int algorithmB = firstSyncA + numSyncParams;     // 63
inline constexpr int mixB = algorithmB + 1;
inline constexpr int widthB = algorithmB + 2;
inline constexpr int firstSpecB = algorithmB + 3;                 // 66
inline constexpr int firstSyncB = firstSpecB + numParameterSpecs; // 111

constexpr int widthOf (int slot) noexcept { return slot == 0 ? width : widthB; }
constexpr int specOf (int slot, int specRow) noexcept { return (slot == 0 ? firstSpecA : firstSpecB) + specRow; }
constexpr int syncOf (int slot, int syncRow) noexcept { return (slot == 0 ? firstSyncA : firstSyncB) + syncRow; }
} // namespace ParamIndex

// Row of `parameterSpecs` (or of `syncParamIds`) holding a slot A id, -1 when none.
int findSpecRow (juce::StringRef slotAId) noexcept;
int findSyncRow (juce::StringRef slotAId) noexcept;

// The ids of all 116 parameters in host order.
juce::StringArray getParameterIdsInHostOrder();
