/*
 * Pins down the processor's parameter layout as hosts and stored state see it: the id order, the
 * three groups, and each parameter's name, kind, range, skew, default and version hint. The
 * expected tables are written out by hand. expectParameter compares one row with the live
 * parameter found by id, and reads the parameter's kind from its JUCE class. Slot B's algorithm
 * rows are derived from slot A's at test time, by appending "_b" to the id, prefixing "B: " to the
 * name and setting hint 2. A last test checks the choice lists, the skewed highpass mapping and
 * the integer slice range.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The stored contract: ids in host order, as presets, host projects and the
// editor know them.
constexpr const char* hostOrder =
    "on freeze mix hpf lpf reso in_gain out_gain wet_only drift scale "
    "algorithm width time feedback modrate moddepth glut_pos glut_size glut_density glut_pitch glut_jitter "
    "cr_start cr_length cr_speed cr_smooth bc_slices bc_rate bc_prob bc_pitchvar rl_speed rl_wow rl_flutter rl_sat "
    "gl_stretch gl_window gl_diffusion gl_pitch ot_loop ot_speed ot_feedback ot_drive po_decay po_damping po_shimmer "
    "po_pitch am_rate am_reverse am_retrig am_pitchvar gh_delay gh_feedback gh_diffusion gh_pitch sl_rate sl_jump "
    "sl_reverse sl_pitch time_sync bc_sync am_sync gh_sync sl_sync "
    "algorithm_b mix_b width_b time_b feedback_b modrate_b moddepth_b glut_pos_b glut_size_b glut_density_b "
    "glut_pitch_b glut_jitter_b cr_start_b cr_length_b cr_speed_b cr_smooth_b bc_slices_b bc_rate_b bc_prob_b "
    "bc_pitchvar_b rl_speed_b rl_wow_b rl_flutter_b rl_sat_b gl_stretch_b gl_window_b gl_diffusion_b gl_pitch_b "
    "ot_loop_b ot_speed_b ot_feedback_b ot_drive_b po_decay_b po_damping_b po_shimmer_b po_pitch_b am_rate_b "
    "am_reverse_b am_retrig_b am_pitchvar_b gh_delay_b gh_feedback_b gh_diffusion_b gh_pitch_b sl_rate_b sl_jump_b "
    "sl_reverse_b sl_pitch_b time_sync_b bc_sync_b am_sync_b gh_sync_b sl_sync_b";

// The kind that kindOf reads back from a parameter's class; real covers anything that is not a
// bool, int or choice parameter.
enum class Kind
{
    boolean,
    real,
    integer,
    choice
};

struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    // For real rows skew is the NormalisableRange skew. For choice and integer rows start and end
    // are index or value bounds, such as scale's 0 to 4 for its five names.
    float start, end, skew, defaultValue;
    int versionHint;
};

// Globals and slot parameters that are not made from the algorithm rows.
const Expected fixedParameters[] = {
    { "on", "On", Kind::boolean, 0, 1, 1, 1, 0 },
    { "freeze", "Freeze", Kind::boolean, 0, 1, 1, 0, 0 },
    { "mix", "Mix", Kind::real, 0, 1, 1, 0.35f, 0 },
    { "hpf", "Highpass", Kind::real, 20, 5000, 0.3f, 20, 0 },
    { "lpf", "Lowpass", Kind::real, 200, 20000, 0.3f, 20000, 0 },
    { "reso", "Resonance", Kind::real, 0.5f, 1.5f, 1, 0.707f, 0 },
    { "in_gain", "Input Gain", Kind::real, -24, 24, 1, 0, 2 },
    { "out_gain", "Output Gain", Kind::real, -24, 24, 1, 0, 2 },
    { "wet_only", "Wet Only", Kind::boolean, 0, 1, 1, 0, 2 },
    { "drift", "Drift", Kind::real, 0, 1, 1, 0, 2 },
    { "scale", "Scale", Kind::choice, 0, 4, 1, 0, 2 },
    { "algorithm", "Algorithm", Kind::choice, 0, 10, 1, 0, 0 },
    { "width", "Stereo Width", Kind::real, 0, 1, 1, 0.75f, 0 },
    { "time_sync", "TIME Sync", Kind::choice, 0, 14, 1, 0, 2 },
    { "bc_sync", "BC Sync", Kind::choice, 0, 14, 1, 0, 2 },
    { "am_sync", "AM Sync", Kind::choice, 0, 14, 1, 0, 2 },
    { "gh_sync", "GH Sync", Kind::choice, 0, 14, 1, 0, 2 },
    { "sl_sync", "SL Sync", Kind::choice, 0, 14, 1, 0, 2 },
    { "algorithm_b", "B: Algorithm", Kind::choice, 0, 11, 1, 0, 2 },
    { "mix_b", "B: Blend", Kind::real, 0, 1, 1, 0.35f, 2 },
    { "width_b", "B: Stereo Width", Kind::real, 0, 1, 1, 0.75f, 2 },
    { "time_sync_b", "B: TIME Sync", Kind::choice, 0, 14, 1, 0, 2 },
    { "sl_sync_b", "B: SL Sync", Kind::choice, 0, 14, 1, 0, 2 },
};

// The algorithm rows: slot A's parameter; slot B's is the same with "_b",
// "B: " and version hint 2.
const Expected algorithmParameters[] = {
    { "time", "Delay Time", Kind::real, 50, 2000, 1, 380, 0 },
    { "feedback", "Feedback", Kind::real, 0, 0.8f, 1, 0.4f, 0 },
    { "modrate", "Mod Rate", Kind::real, 0.01f, 2, 1, 0.3f, 0 },
    { "moddepth", "Mod Depth", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "glut_pos", "Grain Position", Kind::real, 0, 1, 1, 0.5f, 0 },
    { "glut_size", "Grain Size", Kind::real, 10, 500, 1, 100, 0 },
    { "glut_density", "Grain Density", Kind::real, 1, 50, 1, 10, 0 },
    { "glut_pitch", "Grain Pitch", Kind::real, -12, 12, 1, 0, 0 },
    { "glut_jitter", "Grain Jitter", Kind::real, 0, 1, 1, 0, 0 },
    { "cr_start", "Loop Start", Kind::real, 0, 1, 1, 0, 0 },
    { "cr_length", "Loop Length", Kind::real, 0.05f, 1, 1, 0.5f, 0 },
    { "cr_speed", "Speed", Kind::real, -2, 2, 1, 1, 0 },
    { "cr_smooth", "Smooth", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "bc_slices", "Slices", Kind::integer, 2, 32, 1, 8, 0 },
    { "bc_rate", "Rate", Kind::real, 0.5f, 20, 1, 4, 0 },
    { "bc_prob", "Probability", Kind::real, 0, 1, 1, 0.85f, 0 },
    { "bc_pitchvar", "Pitch Var", Kind::real, 0, 12, 1, 0, 0 },
    { "rl_speed", "Tape Speed", Kind::real, 0, 2, 1, 1, 0 },
    { "rl_wow", "Wow", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "rl_flutter", "Flutter", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "rl_sat", "Saturation", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "gl_stretch", "Stretch", Kind::real, 0.02f, 1, 1, 0.1f, 0 },
    { "gl_window", "Window (ms)", Kind::real, 50, 2000, 1, 500, 0 },
    { "gl_diffusion", "Diffusion", Kind::real, 0, 1, 1, 0.5f, 0 },
    { "gl_pitch", "Pitch", Kind::real, -12, 12, 1, 0, 0 },
    { "ot_loop", "Loop Length", Kind::real, 0.05f, 1, 1, 0.5f, 0 },
    { "ot_speed", "Speed", Kind::real, -2, 2, 1, 1, 0 },
    { "ot_feedback", "Feedback", Kind::real, 0, 1.05f, 1, 0.85f, 0 },
    { "ot_drive", "Drive", Kind::real, 0, 1, 1, 0.2f, 0 },
    { "po_decay", "Decay", Kind::real, 0, 0.95f, 1, 0.7f, 0 },
    { "po_damping", "Damping", Kind::real, 0, 0.95f, 1, 0.4f, 0 },
    { "po_shimmer", "Shimmer", Kind::real, 0, 1, 1, 0.5f, 0 },
    { "po_pitch", "Pitch", Kind::real, -12, 24, 1, 12, 0 },
    { "am_rate", "Rate", Kind::real, 0.5f, 20, 1, 4, 0 },
    { "am_reverse", "Reverse", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "am_retrig", "Retrig", Kind::real, 0, 1, 1, 0.3f, 0 },
    { "am_pitchvar", "Pitch Var", Kind::real, 0, 24, 1, 0, 0 },
    { "gh_delay", "Delay (ms)", Kind::real, 20, 2000, 1, 380, 0 },
    { "gh_feedback", "Feedback", Kind::real, 0, 0.85f, 1, 0.5f, 0 },
    { "gh_diffusion", "Diffusion", Kind::real, 0, 1, 1, 0.5f, 0 },
    { "gh_pitch", "Pitch", Kind::real, -12, 12, 1, 0, 0 },
    { "sl_rate", "Rate", Kind::real, 0.5f, 32, 1, 8, 0 },
    { "sl_jump", "Jump Prob", Kind::real, 0, 1, 1, 0.7f, 0 },
    { "sl_reverse", "Reverse Prob", Kind::real, 0, 1, 1, 0.2f, 0 },
    { "sl_pitch", "Pitch", Kind::real, -12, 12, 1, 0, 0 },
};

// Tries the three specific classes first, so any other RangedAudioParameter, such as a float
// parameter, counts as real.
Kind kindOf (juce::RangedAudioParameter* parameter)
{
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return Kind::boolean;
    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
        return Kind::integer;
    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
        return Kind::choice;
    return Kind::real;
}

void expectParameter (QuorvaleFXProcessor& processor, const Expected& e)
{
    SCOPED_TRACE (e.id);
    auto* parameter = processor.apvts.getParameter (e.id);
    // ASSERT leaves only this helper, so an unknown id is reported under its SCOPED_TRACE and the
    // caller goes on to the next row.
    ASSERT_NE (parameter, nullptr);
    // getName(64) allows up to 64 characters, more than any expected name needs, so no name is
    // truncated.
    EXPECT_EQ (parameter->getName (64), e.name);
    EXPECT_EQ (kindOf (parameter), e.kind);
    EXPECT_EQ (parameter->getVersionHint(), e.versionHint);

    const auto& range = parameter->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, e.start);
    EXPECT_FLOAT_EQ (range.end, e.end);
    // Skew, symmetry and a zero interval describe continuous ranges, so they are checked only for
    // real rows.
    if (e.kind == Kind::real)
    {
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_EQ (range.interval, 0.0f);
    }
    // The default is stored normalised. Converting it back must give the plain default, and a
    // freshly built processor must also currently hold that value.
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), e.defaultValue);
    EXPECT_FLOAT_EQ (testing_support::getParameter (processor, e.id), e.defaultValue);
}
} // namespace

TEST (ParameterLayout, HostSeesTheIdsInTheStoredOrder)
{
    QuorvaleFXProcessor processor;
    const auto expected = juce::StringArray::fromTokens (hostOrder, " ", {});
    // 11 global, 52 slot A and 53 slot B ids, matching the group counts checked below.
    ASSERT_EQ (expected.size(), 116);

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 116);
    for (int i = 0; i < parameters.size(); ++i)
    {
        // The check runs by host index, so swapping two ids fails even when the set of ids is
        // unchanged.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, expected[i]) << "host index " << i;
    }

    // The cached host indices the audio thread reads through agree with the ids.
    EXPECT_EQ (&processor.getParameterAt (ParamIndex::algorithmB), processor.apvts.getParameter ("algorithm_b"));
    // specOf(1, 44) is slot B's 45th algorithm row, the last one in algorithmParameters. syncOf(1,
    // 4) is its fifth sync choice, the last id in host order.
    EXPECT_EQ (&processor.getParameterAt (ParamIndex::specOf (1, 44)), processor.apvts.getParameter ("sl_pitch_b"));
    EXPECT_EQ (&processor.getParameterAt (ParamIndex::syncOf (1, 4)), processor.apvts.getParameter ("sl_sync_b"));
}

TEST (ParameterLayout, GroupsAreGlobalSlotAAndSlotB)
{
    QuorvaleFXProcessor processor;
    const auto& groups = processor.getParameterTree().getSubgroups (false);
    // getSubgroups(false) lists only the tree's direct subgroups.
    ASSERT_EQ (groups.size(), 3);

    // Slot A holds algorithm, width, the 45 algorithm rows and five syncs (52). Slot B also holds
    // mix_b (53), while slot A's mix sits among the 11 globals.
    const std::tuple<const char*, const char*, int> expected[] = {
        { "global", "Global", 11 }, { "slot_a", "Slot A", 52 }, { "slot_b", "Slot B", 53 }
    };
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ (groups[g]->getID(), std::get<0> (expected[g]));
        EXPECT_EQ (groups[g]->getName(), std::get<1> (expected[g]));
        EXPECT_EQ (groups[g]->getSeparator(), "|");
        // getParameters(false) counts only the group's direct members.
        EXPECT_EQ (groups[g]->getParameters (false).size(), std::get<2> (expected[g]));
    }
}

TEST (ParameterLayout, FixedParametersHaveTheirNamesKindsRangesAndDefaults)
{
    QuorvaleFXProcessor processor;
    for (const auto& e : fixedParameters)
        expectParameter (processor, e);
}

TEST (ParameterLayout, AlgorithmParametersExistInBothSlots)
{
    QuorvaleFXProcessor processor;
    for (const auto& e : algorithmParameters)
    {
        expectParameter (processor, e);

        // idB and nameB live until the end of this iteration, so the raw pointers stored in b stay
        // valid for the expectParameter call below.
        const auto idB = juce::String (e.id) + "_b";
        const auto nameB = "B: " + juce::String (e.name);
        auto b = e;
        b.id = idB.toRawUTF8();
        b.name = nameB.toRawUTF8();
        b.versionHint = 2;
        expectParameter (processor, b);
    }
}

TEST (ParameterLayout, ChoiceListsAndSkewedFrequencies)
{
    QuorvaleFXProcessor processor;

    auto* algorithmB = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("algorithm_b"));
    ASSERT_NE (algorithmB, nullptr);
    // algorithm_b's index follows this list, so OFF is 0 and the twelve names fill the 0 to 11
    // range.
    EXPECT_EQ (algorithmB->choices.joinIntoString (","),
               "OFF,RPLS,GLUT,CRANES,BARCODE,REELS,GLACIERS,OTIS,POOLS,AMEN,GREYHOLE,SLICER");
    // Fifteen names, matching the 0 to 14 range of every sync choice.
    EXPECT_EQ (getSyncChoiceNames().joinIntoString (","),
               "Free,1/1,1/2,1/2D,1/2T,1/4,1/4D,1/4T,1/8,1/8D,1/8T,1/16,1/16D,1/16T,1/32");
    // Five names for scale's 0 to 4 range.
    EXPECT_EQ (getScaleNames().joinIntoString (","), "Chromatic,Major,Minor,Penta,Oct+5th");
    // The same address both times shows the function returns one shared list, not a new one per
    // call.
    EXPECT_EQ (&getSyncChoiceNames(), &getSyncChoiceNames());

    // Half way along the highpass control is about 514 Hz, not the midpoint.
    const auto& hpf = processor.apvts.getParameter ("hpf")->getNormalisableRange();
    // With skew 0.3, the value at 0.5 is 20 + 4980 × 0.5^(1/0.3) ≈ 20 + 4980 × 0.0992.
    EXPECT_NEAR (hpf.convertFrom0to1 (0.5f), 20.0f + 4980.0f * std::pow (0.5f, 1.0f / 0.3f), 0.01f);
    EXPECT_NEAR (hpf.convertFrom0to1 (0.5f), 514.0f, 1.0f);

    auto* slices = dynamic_cast<juce::AudioParameterInt*> (processor.apvts.getParameter ("bc_slices_b"));
    ASSERT_NE (slices, nullptr);
    EXPECT_EQ (slices->getRange().getStart(), 2);
    EXPECT_EQ (slices->getRange().getEnd(), 32);
    // On a fresh processor get() returns the default, 8.
    EXPECT_EQ (slices->get(), 8);
}
