/*
 * Defines the algorithm parameter table, the sync ids and the choice lists, and builds the host
 * parameter layout from them in three groups. The global group holds eleven parameters. Slot A
 * holds its algorithm, its width, one parameter per table row and one sync per sync id. Slot B
 * repeats slot A's rows with a "_b" id suffix and a "B: " name prefix, after its own algorithm,
 * blend and width. getParameterIdsInHostOrder lists the same 116 ids in the same order, and
 * ParamIndex and the processor's cached pointers depend on that order, so any change to the layout
 * must be made in both places.
 */
#include "ParameterLayout.h"

// Row order fixes host indices: row r of slot A sits at 13 + r and of slot B at 66 + r, so
// inserting a row moves every later parameter. Only bc_slices is an integer row.
const std::array<ParameterSpec, numParameterSpecs> parameterSpecs{{
    {"time", "Delay Time", 50.0f, 2000.0f, 380.0f, false},
    {"feedback", "Feedback", 0.0f, 0.8f, 0.4f, false},
    {"modrate", "Mod Rate", 0.01f, 2.0f, 0.3f, false},
    {"moddepth", "Mod Depth", 0.0f, 1.0f, 0.3f, false},
    {"glut_pos", "Grain Position", 0.0f, 1.0f, 0.5f, false},
    {"glut_size", "Grain Size", 10.0f, 500.0f, 100.0f, false},
    {"glut_density", "Grain Density", 1.0f, 50.0f, 10.0f, false},
    {"glut_pitch", "Grain Pitch", -12.0f, 12.0f, 0.0f, false},
    {"glut_jitter", "Grain Jitter", 0.0f, 1.0f, 0.0f, false},
    {"cr_start", "Loop Start", 0.0f, 1.0f, 0.0f, false},
    {"cr_length", "Loop Length", 0.05f, 1.0f, 0.5f, false},
    {"cr_speed", "Speed", -2.0f, 2.0f, 1.0f, false},
    {"cr_smooth", "Smooth", 0.0f, 1.0f, 0.3f, false},
    {"bc_slices", "Slices", 2.0f, 32.0f, 8.0f, true},
    {"bc_rate", "Rate", 0.5f, 20.0f, 4.0f, false},
    {"bc_prob", "Probability", 0.0f, 1.0f, 0.85f, false},
    {"bc_pitchvar", "Pitch Var", 0.0f, 12.0f, 0.0f, false},
    {"rl_speed", "Tape Speed", 0.0f, 2.0f, 1.0f, false},
    {"rl_wow", "Wow", 0.0f, 1.0f, 0.3f, false},
    {"rl_flutter", "Flutter", 0.0f, 1.0f, 0.3f, false},
    {"rl_sat", "Saturation", 0.0f, 1.0f, 0.3f, false},
    {"gl_stretch", "Stretch", 0.02f, 1.0f, 0.1f, false},
    {"gl_window", "Window (ms)", 50.0f, 2000.0f, 500.0f, false},
    {"gl_diffusion", "Diffusion", 0.0f, 1.0f, 0.5f, false},
    {"gl_pitch", "Pitch", -12.0f, 12.0f, 0.0f, false},
    {"ot_loop", "Loop Length", 0.05f, 1.0f, 0.5f, false},
    {"ot_speed", "Speed", -2.0f, 2.0f, 1.0f, false},
    {"ot_feedback", "Feedback", 0.0f, 1.05f, 0.85f, false},
    {"ot_drive", "Drive", 0.0f, 1.0f, 0.2f, false},
    {"po_decay", "Decay", 0.0f, 0.95f, 0.7f, false},
    {"po_damping", "Damping", 0.0f, 0.95f, 0.4f, false},
    {"po_shimmer", "Shimmer", 0.0f, 1.0f, 0.5f, false},
    {"po_pitch", "Pitch", -12.0f, 24.0f, 12.0f, false},
    {"am_rate", "Rate", 0.5f, 20.0f, 4.0f, false},
    {"am_reverse", "Reverse", 0.0f, 1.0f, 0.3f, false},
    {"am_retrig", "Retrig", 0.0f, 1.0f, 0.3f, false},
    {"am_pitchvar", "Pitch Var", 0.0f, 24.0f, 0.0f, false},
    {"gh_delay", "Delay (ms)", 20.0f, 2000.0f, 380.0f, false},
    {"gh_feedback", "Feedback", 0.0f, 0.85f, 0.5f, false},
    {"gh_diffusion", "Diffusion", 0.0f, 1.0f, 0.5f, false},
    {"gh_pitch", "Pitch", -12.0f, 12.0f, 0.0f, false},
    {"sl_rate", "Rate", 0.5f, 32.0f, 8.0f, false},
    {"sl_jump", "Jump Prob", 0.0f, 1.0f, 0.7f, false},
    {"sl_reverse", "Reverse Prob", 0.0f, 1.0f, 0.2f, false},
    {"sl_pitch", "Pitch", -12.0f, 12.0f, 0.0f, false},
}};

// Each id here becomes a choice parameter over getSyncChoiceNames in both slots.
const std::array<const char*, numSyncParams> syncParamIds{{"time_sync", "bc_sync", "am_sync", "gh_sync", "sl_sync"}};

const juce::StringArray& getSyncChoiceNames()
{
    // Index 0 is "Free", and every sync parameter defaults to it. The list has 15 entries, so a
    // sync parameter's integer value runs from 0 to 14.
    static const juce::StringArray names{"Free", "1/1",  "1/2",  "1/2D", "1/2T",  "1/4",   "1/4D", "1/4T",
                                         "1/8",  "1/8D", "1/8T", "1/16", "1/16D", "1/16T", "1/32"};
    return names;
}

const juce::StringArray& getScaleNames()
{
    static const juce::StringArray names{"Chromatic", "Major", "Minor", "Penta", "Oct+5th"};
    return names;
}

const juce::StringArray& getAlgorithmNames()
{
    // There are eleven names, matching numAlgorithms. Slot A's algorithm choice indexes this list
    // directly, while slot B's puts "OFF" in front of it.
    static const juce::StringArray names{"RPLS", "GLUT",  "CRANES", "BARCODE",  "REELS", "GLACIERS",
                                         "OTIS", "POOLS", "AMEN",   "GREYHOLE", "SLICER"};
    return names;
}

namespace
{
// These values are passed as JUCE ParameterID version hints. The gain, wet-only, drift and scale
// globals, every sync parameter and all of slot B get secondGeneration.
constexpr int firstGeneration = 0;
constexpr int secondGeneration = 2;

// An interval of 0 keeps the range continuous. A skew below 1 spreads out the low end: with skew
// 0.3 on 20 to 5000 Hz, the normalised midpoint 0.5 maps to 20 + 4980 * 0.5^(1/0.3), about 514 Hz.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name, float start,
                                                      float end, float skew, float defaultValue, int versionHint)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID{id, versionHint}, name, juce::NormalisableRange<float>{start, end, 0.0f, skew}, defaultValue);
}

std::unique_ptr<juce::RangedAudioParameter> makeSpecParameter (const ParameterSpec& spec, const juce::String& idSuffix,
                                                               const juce::String& namePrefix, int versionHint)
{
    const auto id = juce::String (spec.id) + idSuffix;
    const auto name = namePrefix + spec.name;

    // Integer rows become AudioParameterInt with min, max and default truncated toward zero. Float
    // rows are linear, with skew 1.
    if (spec.isInteger)
        return std::make_unique<juce::AudioParameterInt> (juce::ParameterID{id, versionHint}, name, (int) spec.min,
                                                          (int) spec.max, (int) spec.defaultValue);

    return makeFloat (id, name, spec.min, spec.max, 1.0f, spec.defaultValue, versionHint);
}

std::unique_ptr<juce::AudioParameterChoice> makeSync (const char* syncId, const juce::String& idSuffix,
                                                      const juce::String& namePrefix, int versionHint)
{
    // The display stem is the id without "_sync", upper-cased. "bc_sync" gives "BC Sync", and in
    // slot B the id becomes "bc_sync_b" and the name "B: BC Sync".
    const auto stem = juce::String (syncId).replace ("_sync", "").toUpperCase();
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{syncId + idSuffix, versionHint},
                                                         namePrefix + stem + " Sync", getSyncChoiceNames(), 0);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const auto& algorithmNames = getAlgorithmNames();

    // All three groups use "|" as their subgroup separator.
    auto global = std::make_unique<juce::AudioProcessorParameterGroup> ("global", "Global", "|");
    global->addChild (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"on", firstGeneration}, "On", true));
    global->addChild (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"freeze", firstGeneration}, "Freeze", false));
    global->addChild (makeFloat ("mix", "Mix", 0.0f, 1.0f, 1.0f, 0.35f, firstGeneration));
    // The hpf, lpf and reso ranges match the clamps in OutputFilters::update. Their defaults, 20
    // Hz and 20000 Hz, leave both output filters switched off.
    global->addChild (makeFloat ("hpf", "Highpass", 20.0f, 5000.0f, 0.3f, 20.0f, firstGeneration));
    global->addChild (makeFloat ("lpf", "Lowpass", 200.0f, 20000.0f, 0.3f, 20000.0f, firstGeneration));
    global->addChild (makeFloat ("reso", "Resonance", 0.5f, 1.5f, 1.0f, 0.707f, firstGeneration));
    global->addChild (makeFloat ("in_gain", "Input Gain", -24.0f, 24.0f, 1.0f, 0.0f, secondGeneration));
    global->addChild (makeFloat ("out_gain", "Output Gain", -24.0f, 24.0f, 1.0f, 0.0f, secondGeneration));
    global->addChild (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"wet_only", secondGeneration},
                                                                  "Wet Only", false));
    global->addChild (makeFloat ("drift", "Drift", 0.0f, 1.0f, 1.0f, 0.0f, secondGeneration));
    global->addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"scale", secondGeneration},
                                                                    "Scale", getScaleNames(), 0));

    auto slotA = std::make_unique<juce::AudioProcessorParameterGroup> ("slot_a", "Slot A", "|");
    slotA->addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"algorithm", firstGeneration},
                                                                   "Algorithm", algorithmNames, 0));
    slotA->addChild (makeFloat ("width", "Stereo Width", 0.0f, 1.0f, 1.0f, 0.75f, firstGeneration));
    for (const auto& spec : parameterSpecs)
        slotA->addChild (makeSpecParameter (spec, {}, {}, firstGeneration));
    for (const auto* syncId : syncParamIds)
        slotA->addChild (makeSync (syncId, {}, {}, secondGeneration));

    auto slotB = std::make_unique<juce::AudioProcessorParameterGroup> ("slot_b", "Slot B", "|");
    // Choice 0 of slot B is "OFF", so choice n selects algorithm n - 1 and the list has 12
    // entries.
    auto slotBChoices = juce::StringArray{"OFF"};
    slotBChoices.addArray (algorithmNames);
    slotB->addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"algorithm_b", secondGeneration},
                                                                   "B: Algorithm", slotBChoices, 0));
    slotB->addChild (makeFloat ("mix_b", "B: Blend", 0.0f, 1.0f, 1.0f, 0.35f, secondGeneration));
    slotB->addChild (makeFloat ("width_b", "B: Stereo Width", 0.0f, 1.0f, 1.0f, 0.75f, secondGeneration));
    for (const auto& spec : parameterSpecs)
        slotB->addChild (makeSpecParameter (spec, "_b", "B: ", secondGeneration));
    for (const auto* syncId : syncParamIds)
        slotB->addChild (makeSync (syncId, "_b", "B: ", secondGeneration));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The groups are added in host order: global, then A, then B.
    layout.add (std::move (global), std::move (slotA), std::move (slotB));
    return layout;
}

// This is a linear search over the 45 rows comparing whole ids, so a slot B id such as
// "glut_size_b" gives -1 while "glut_size" gives 5.
int findSpecRow (juce::StringRef slotAId) noexcept
{
    for (int row = 0; row < numParameterSpecs; ++row)
        if (juce::String (parameterSpecs[(size_t) row].id) == slotAId)
            return row;

    return -1;
}

int findSyncRow (juce::StringRef slotAId) noexcept
{
    for (int row = 0; row < numSyncParams; ++row)
        if (juce::String (syncParamIds[(size_t) row]) == slotAId)
            return row;

    return -1;
}

// This must mirror createParameterLayout entry for entry. The processor constructor asserts the
// count of 116 and that each id resolves, but not the order.
juce::StringArray getParameterIdsInHostOrder()
{
    juce::StringArray ids{"on",       "freeze",   "mix",   "hpf",   "lpf",       "reso", "in_gain",
                          "out_gain", "wet_only", "drift", "scale", "algorithm", "width"};
    for (const auto& spec : parameterSpecs)
        ids.add (spec.id);
    for (const auto* syncId : syncParamIds)
        ids.add (syncId);
    // Slot B's three own parameters come before its table rows, which puts algorithm_b at index 63
    // and its first table row at 66.
    ids.addArray ({"algorithm_b", "mix_b", "width_b"});
    for (const auto& spec : parameterSpecs)
        ids.add (juce::String (spec.id) + "_b");
    for (const auto* syncId : syncParamIds)
        ids.add (juce::String (syncId) + "_b");
    return ids;
}
