/*
 * Pins the built-in preset bank to a table of expected documents. Every resource must appear in
 * bank order and match, byte for byte, both the text expectedDocumentText builds from its row and
 * the source file it came from. Each must also parse back to the row's name, category and values.
 * Category totals and the hash-based lookup of findNamedResource are checked as well. Adding or
 * editing a factory preset means updating its row, byte count and the category totals together.
 */
#include "presets/FactoryBank.h"
#include "presets/PresetDocument.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>

namespace
{
// Holds one row per factory preset, in the order of factoryResourceNames.
struct FactoryDocument
{
    // resourceName is the key given to findNamedResource; name and category become attributes of
    // the document root.
    const char* resourceName;
    const char* name;
    const char* category;
    // Length of the document text, not counting the null byte that follows the data.
    int bytes;
    const char* storedValues; // "id value, id value, ..." in document order
};

// For Breathing Soil the 400 bytes come from a 121-byte opening line, seven PARAM lines of 27
// bytes plus their id and value lengths (260 in all), and a 19-byte closing line. Long rows are
// split across adjacent string literals, which the compiler joins before the commas are split.
const FactoryDocument factoryDocuments[] = {
    {"Ambient_BreathingSoil_qvlp", "Breathing Soil", "Ambient", 400,
     "algorithm 6, ot_loop 0.7, ot_speed 0.5, ot_feedback 0.92, ot_drive 0.2, mix 0.5, drift 0.3"},
    {"Ambient_CathedralofMoss_qvlp", "Cathedral of Moss", "Ambient", 403,
     "algorithm 7, po_decay 0.92, po_damping 0.25, po_shimmer 0.7, po_pitch 12, mix 0.5, width 1"},
    {"Ambient_DeepQuorvale_qvlp", "Deep Quorvale", "Ambient", 403,
     "algorithm 9, gh_delay 850, gh_feedback 0.72, gh_diffusion 0.8, gh_pitch -12, mix 0.45, width 1"},
    {"Ambient_FoggyMorning_qvlp", "Foggy Morning", "Ambient", 437,
     "algorithm 5, gl_stretch 0.06, gl_window 1500, gl_diffusion 0.7, gl_pitch 0, mix 0.8, width 1, drift 0.25"},
    {"Ambient_FrozenPond_qvlp", "Frozen Pond", "Ambient", 474,
     "algorithm 1, glut_pos 0.3, glut_size 420, glut_density 8, glut_pitch 0, glut_jitter 0.15, mix 0.7, width 0.85, "
     "lpf 9000"},
    {"Ambient_GlacialSunrise_qvlp", "Glacial Sunrise", "Ambient", 602,
     "algorithm 5, gl_stretch 0.05, gl_window 1200, gl_diffusion 0.6, gl_pitch 0, algorithm_b 8, po_decay_b 0.9, "
     "po_shimmer_b 0.75, po_pitch_b 12, mix_b 0.5, mix 0.75, drift 0.2"},
    {"Ambient_HyphaeBloom_qvlp", "Hyphae Bloom", "Ambient", 712,
     "algorithm 1, glut_pos 0.5, glut_size 220, glut_density 16, glut_pitch 7, glut_jitter 0.4, algorithm_b 8, "
     "po_decay_b 0.88, po_damping_b 0.3, po_shimmer_b 0.6, po_pitch_b 12, mix_b 0.55, mix 0.6, drift 0.3, scale 4"},
    {"Ambient_ShimmerVeil_qvlp", "Shimmer Veil", "Ambient", 397,
     "algorithm 7, po_decay 0.85, po_damping 0.2, po_shimmer 0.9, po_pitch 19, mix 0.4, width 1"},
    {"Ambient_SlowSpores_qvlp", "Slow Spores", "Ambient", 440,
     "algorithm 1, glut_pos 0.6, glut_size 420, glut_density 6, glut_pitch -12, glut_jitter 0.6, mix 0.6, drift 0.5"},
    {"Ambient_SporeDrift_qvlp", "Spore Drift", "Ambient", 478,
     "algorithm 1, glut_pos 0.45, glut_size 280, glut_density 14, glut_pitch 0, glut_jitter 0.35, mix 0.55, width 0.9, "
     "drift 0.35"},
    {"Ambient_TapeGhosts_qvlp", "Tape Ghosts", "Ambient", 597,
     "algorithm 4, rl_speed 1, rl_wow 0.55, rl_flutter 0.2, rl_sat 0.45, algorithm_b 8, po_decay_b 0.85, po_damping_b "
     "0.4, po_shimmer_b 0.5, po_pitch_b 12, mix_b 0.45, mix 0.65"},
    {"Ambient_UndergroundRiver_qvlp", "Underground River", "Ambient", 437,
     "algorithm 2, cr_start 0.1, cr_length 0.6, cr_speed 0.5, cr_smooth 0.7, mix 0.8, width 0.9, drift 0.4"},
    {"Broken_CollapsedTape_qvlp", "Collapsed Tape", "Broken", 356,
     "algorithm 4, rl_speed 0.25, rl_wow 1, rl_flutter 0.9, rl_sat 0.9, mix 1"},
    {"Broken_CrushedEcho_qvlp", "Crushed Echo", "Broken", 354,
     "algorithm 0, time 60, feedback 0.78, modrate 1.8, moddepth 0.9, mix 0.7"},
    {"Broken_DataRot_qvlp", "Data Rot", "Broken", 358,
     "algorithm 8, am_rate 16, am_reverse 0.6, am_retrig 0.8, am_pitchvar 18, mix 0.9"},
    {"Broken_FeedbackGarden_qvlp", "Feedback Garden", "Broken", 365,
     "algorithm 6, ot_loop 0.3, ot_speed 0.5, ot_feedback 1.02, ot_drive 0.5, mix 0.7"},
    {"Broken_TotalDecay_qvlp", "Total Decay", "Broken", 638,
     "algorithm 6, ot_loop 0.6, ot_speed -1, ot_feedback 0.98, ot_drive 0.4, algorithm_b 10, gh_delay_b 700, "
     "gh_feedback_b 0.7, gh_diffusion_b 0.9, gh_pitch_b -12, mix_b 0.55, mix 0.7, drift 0.6"},
    {"Broken_WrongSpeedBloom_qvlp", "Wrong Speed Bloom", "Broken", 555,
     "algorithm 4, rl_speed 0.5, rl_wow 0.6, rl_flutter 0.3, rl_sat 0.6, algorithm_b 11, sl_rate_b 6, sl_jump_b 0.7, "
     "sl_reverse_b 0.3, mix_b 0.5, mix 0.9"},
    {"Drums_BarcodePercussion_qvlp", "Barcode Percussion", "Drums", 394,
     "algorithm 3, bc_slices 16, bc_sync 8, bc_prob 0.8, bc_pitchvar 3, scale 3, mix 0.8"},
    {"Drums_BrokenBeatRepeater_qvlp", "Broken Beat Repeater", "Drums", 364,
     "algorithm 10, sl_sync 8, sl_jump 0.8, sl_reverse 0.25, sl_pitch 0, mix 0.9"},
    {"Drums_DubSkankEcho_qvlp", "Dub Skank Echo", "Drums", 427,
     "algorithm 0, time_sync 6, feedback 0.55, modrate 0.2, moddepth 0.25, mix 0.4, hpf 250, lpf 4000"},
    {"Drums_GhostHats_qvlp", "Ghost Hats", "Drums", 400,
     "algorithm 1, glut_pos 0.5, glut_size 40, glut_density 30, glut_pitch 0, glut_jitter 0.2, mix 0.5"},
    {"Drums_GlitchMarch_qvlp", "Glitch March", "Drums", 507,
     "algorithm 3, bc_slices 8, bc_sync 8, bc_prob 0.9, bc_pitchvar 0, algorithm_b 11, sl_sync_b 11, sl_jump_b 0.5, "
     "mix_b 0.45, mix 0.9"},
    {"Drums_HalftimeTape_qvlp", "Halftime Tape", "Drums", 356,
     "algorithm 4, rl_speed 0.5, rl_wow 0.2, rl_flutter 0.15, rl_sat 0.5, mix 1"},
    {"Drums_JungleCutter_qvlp", "Jungle Cutter", "Drums", 362,
     "algorithm 8, am_sync 8, am_reverse 0.4, am_retrig 0.55, am_pitchvar 5, mix 0.85"},
    {"Drums_PumpingReels_qvlp", "Pumping Reels", "Drums", 354,
     "algorithm 4, rl_speed 1, rl_wow 0.15, rl_flutter 0.5, rl_sat 0.7, mix 1"},
    {"Drums_RewindJunglist_qvlp", "Rewind Junglist", "Drums", 362,
     "algorithm 8, am_sync 5, am_reverse 0.7, am_retrig 0.3, am_pitchvar 2, mix 0.9"},
    {"Drums_StutterEngine_qvlp", "Stutter Engine", "Drums", 320,
     "algorithm 10, sl_sync 11, sl_jump 0.9, sl_reverse 0.1, mix 1"},
    {"Live_CutUpArtist_qvlp", "Cut Up Artist", "Live", 316,
     "algorithm 10, sl_sync 11, sl_jump 1, sl_reverse 0.4, mix 1"},
    {"Live_FreezePerformer_qvlp", "Freeze Performer", "Live", 358,
     "algorithm 2, cr_start 0, cr_length 0.35, cr_speed 1, cr_smooth 0.6, mix 1"},
    {"Live_LiveDubStation_qvlp", "Live Dub Station", "Live", 360,
     "algorithm 0, time_sync 5, feedback 0.62, modrate 0.3, moddepth 0.3, mix 0.5"},
    {"Live_LoopSculptor_qvlp", "Loop Sculptor", "Live", 358,
     "algorithm 6, ot_loop 0.5, ot_speed 1, ot_feedback 0.9, ot_drive 0.3, mix 0.9"},
    {"Live_MomentaryChaos_qvlp", "Momentary Chaos", "Live", 359,
     "algorithm 8, am_sync 8, am_reverse 0.5, am_retrig 0.6, am_pitchvar 7, mix 1"},
    {"Live_RiserMachine_qvlp", "Riser Machine", "Live", 398,
     "algorithm 5, gl_stretch 0.3, gl_window 600, gl_diffusion 0.5, gl_pitch 7, mix 0.7, drift 0.4"},
    {"Live_StageShimmer_qvlp", "Stage Shimmer", "Live", 364,
     "algorithm 7, po_decay 0.8, po_damping 0.35, po_shimmer 0.55, po_pitch 12, mix 0.35"},
    {"Texture_CaveDrips_qvlp", "Cave Drips", "Texture", 364,
     "algorithm 9, gh_delay 1500, gh_feedback 0.65, gh_diffusion 1, gh_pitch -5, mix 0.5"},
    {"Texture_InsectChatter_qvlp", "Insect Chatter", "Texture", 360,
     "algorithm 3, bc_slices 32, bc_rate 14, bc_prob 0.7, bc_pitchvar 9, mix 0.7"},
    {"Texture_MagneticFields_qvlp", "Magnetic Fields", "Texture", 357,
     "algorithm 0, time 90, feedback 0.6, modrate 1.4, moddepth 0.8, mix 0.6"},
    {"Texture_MicroscopicWorld_qvlp", "Microscopic World", "Texture", 443,
     "algorithm 1, glut_pos 0.5, glut_size 25, glut_density 45, glut_pitch 7, glut_jitter 0.8, scale 3, mix 0.65"},
    {"Texture_QuorvalicNetwork_qvlp", "Quorvalic Network", "Texture", 648,
     "algorithm 1, glut_pos 0.4, glut_size 150, glut_density 20, glut_pitch 0, glut_jitter 0.5, algorithm_b 10, "
     "gh_delay_b 520, gh_feedback_b 0.6, gh_diffusion_b 0.8, mix_b 0.5, mix 0.6, drift 0.45"},
    {"Texture_RustandDust_qvlp", "Rust and Dust", "Texture", 360,
     "algorithm 4, rl_speed 0.75, rl_wow 0.7, rl_flutter 0.6, rl_sat 0.8, mix 0.9"},
    {"Texture_StaticBloom_qvlp", "Static Bloom", "Texture", 555,
     "algorithm 3, bc_slices 24, bc_rate 10, bc_prob 0.75, bc_pitchvar 6, algorithm_b 8, po_decay_b 0.85, po_shimmer_b "
     "0.6, po_pitch_b 12, mix_b 0.5, mix 0.6"},
    {"Texture_TundraWind_qvlp", "Tundra Wind", "Texture", 367,
     "algorithm 5, gl_stretch 0.04, gl_window 1800, gl_diffusion 0.9, gl_pitch 0, mix 0.85"},
    {"Vocal_ChoirofSpores_qvlp", "Choir of Spores", "Vocal", 366,
     "algorithm 7, po_decay 0.88, po_damping 0.3, po_shimmer 0.8, po_pitch 12, mix 0.45"},
    {"Vocal_GranularThroat_qvlp", "Granular Throat", "Vocal", 407,
     "algorithm 1, glut_pos 0.5, glut_size 120, glut_density 18, glut_pitch 0, glut_jitter 0.25, mix 0.5"},
    {"Vocal_OctaveBloom_qvlp", "Octave Bloom", "Vocal", 437,
     "algorithm 1, glut_pos 0.5, glut_size 180, glut_density 12, glut_pitch 12, glut_jitter 0.3, scale 4, mix 0.4"},
    {"Vocal_TapeVoiceMemo_qvlp", "Tape Voice Memo", "Vocal", 423,
     "algorithm 4, rl_speed 1, rl_wow 0.3, rl_flutter 0.35, rl_sat 0.6, mix 1, lpf 7500, hpf 150"},
    {"Vocal_UnderwaterVerse_qvlp", "Underwater Verse", "Vocal", 631,
     "algorithm 0, time 300, feedback 0.45, modrate 0.4, moddepth 0.4, algorithm_b 8, po_decay_b 0.82, po_damping_b "
     "0.5, po_shimmer_b 0.4, po_pitch_b 12, mix_b 0.5, mix 0.45, lpf 5500"},
    {"Vocal_VocalChopper_qvlp", "Vocal Chopper", "Vocal", 320,
     "algorithm 10, sl_sync 8, sl_jump 0.6, sl_reverse 0.1, mix 0.8"},
    {"Vocal_WhisperTrails_qvlp", "Whisper Trails", "Vocal", 365,
     "algorithm 9, gh_delay 420, gh_feedback 0.6, gh_diffusion 0.7, gh_pitch 0, mix 0.4"},
};

juce::StringArray splitValues (const char* storedValues)
{
    // Splits on commas only, with no quote characters. Each piece keeps its leading space, so
    // callers trim before reading the id and value.
    return juce::StringArray::fromTokens (storedValues, ",", {});
}

// The exact text of a factory document: no declaration, two-space indent,
// CR LF after every line including the last.
juce::String expectedDocumentText (const FactoryDocument& document)
{
    juce::String text;
    // Attribute order, quoting and line endings must match the stored files exactly, because the
    // comparison is on raw bytes.
    text << "<QuorvalePreset formatVersion=\"1\" name=\"" << document.name << "\" category=\"" << document.category
         << "\" author=\"Studio Tavri\" pluginVersion=\"2.0.0\">\r\n";
    for (auto pair : splitValues (document.storedValues))
    {
        pair = pair.trim();
        // The id is the text before the first space and the value is everything after it, written
        // exactly as in the row (for example "0.92"), never reformatted as a float.
        text << "  <PARAM id=\"" << pair.upToFirstOccurrenceOf (" ", false, false) << "\" value=\""
             << pair.fromFirstOccurrenceOf (" ", false, false) << "\"/>\r\n";
    }
    text << "</QuorvalePreset>\r\n";
    return text;
}
} // namespace

TEST (PresetFactoryBank, ResourceNamesFollowTheBankOrder)
{
    // The table and the bank must have the same size before both are indexed in step.
    ASSERT_EQ (std::size (factoryDocuments), (size_t) numFactoryResources);
    for (int i = 0; i < numFactoryResources; ++i)
        EXPECT_STREQ (factoryResourceNames[i], factoryDocuments[i].resourceName) << i;
}

TEST (PresetFactoryBank, EveryDocumentHasItsExactBytes)
{
    // The source folder is found through the QUORVALE_SOURCE_DIR macro, so this test reads files
    // from the source tree at run time.
    const auto sourceFolder = juce::File (QUORVALE_SOURCE_DIR).getChildFile ("resources/presets");

    for (const auto& document : factoryDocuments)
    {
        SCOPED_TRACE (document.resourceName);
        int numBytes = -1;
        // numBytes starts at −1, so a lookup that never sets it cannot pass the byte-count check.
        const auto* data = findNamedResource (document.resourceName, numBytes);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (numBytes, document.bytes);
        // The resource data carries a null byte just past its counted length.
        EXPECT_EQ (data[numBytes], '\0');

        const std::string bytes (data, (size_t) numBytes);
        EXPECT_EQ (bytes, expectedDocumentText (document).toStdString());

        // The source file the bank was built from holds the same bytes.
        const auto fileName = juce::String (document.resourceName).dropLastCharacters (5) + ".qvlp";
        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (sourceFolder.getChildFile (fileName).loadFileAsData (fileBytes));
        EXPECT_EQ (fileBytes.toString().toStdString(), bytes);
    }
}

TEST (PresetFactoryBank, EveryDocumentParsesToItsNameCategoryAndValues)
{
    for (const auto& document : factoryDocuments)
    {
        SCOPED_TRACE (document.resourceName);
        int numBytes = 0;
        const auto* data = findNamedResource (document.resourceName, numBytes);
        ASSERT_NE (data, nullptr);

        // fromUTF8 with the explicit length parses exactly the counted bytes.
        const auto root = juce::parseXML (juce::String::fromUTF8 (data, numBytes));
        ASSERT_NE (root, nullptr);
        EXPECT_TRUE (PresetDocument::isPresetRoot (*root));
        EXPECT_EQ (root->getStringAttribute ("name"), document.name);
        EXPECT_EQ (root->getStringAttribute ("category"), document.category);
        EXPECT_EQ (root->getStringAttribute ("formatVersion"), "1");
        EXPECT_EQ (root->getStringAttribute ("author"), "Studio Tavri");
        EXPECT_EQ (root->getStringAttribute ("pluginVersion"), "2.0.0");

        const auto expected = splitValues (document.storedValues);
        // The child count must match first, because the loop below indexes children by the row's
        // positions.
        ASSERT_EQ (root->getNumChildElements(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
        {
            const auto* param = root->getChildElement (i);
            const auto pair = expected[i].trim();
            EXPECT_TRUE (PresetDocument::isParamElement (*param));
            EXPECT_EQ (param->getStringAttribute ("id"), pair.upToFirstOccurrenceOf (" ", false, false));
            // A missing value becomes −1.0e9, which no row holds, so it fails the comparison
            // instead of passing as some default.
            EXPECT_EQ (PresetDocument::readValue (*param).value_or (-1.0e9f),
                       pair.fromFirstOccurrenceOf (" ", false, false).getFloatValue());
        }
    }
}

// The totals are written out separately, so a row filed under the wrong category changes this map.
TEST (PresetFactoryBank, CategoryCountsMatchTheBank)
{
    std::map<juce::String, int> counts;
    for (const auto& document : factoryDocuments)
        ++counts[document.category];

    // The six totals add up to 50, the number of rows in the table.
    const std::map<juce::String, int> expected{{"Ambient", 12}, {"Broken", 6},  {"Drums", 10},
                                               {"Live", 7},     {"Texture", 8}, {"Vocal", 7}};
    EXPECT_EQ (counts, expected);
}

// Lookup compares name hashes, so a different string with the same hash returns the same 400-byte
// document. A miss sets numBytes to 0 and returns nullptr, and numBytes starts at −1 so the test
// sees it written on failure.
TEST (PresetFactoryBank, FindNamedResourceMatchesByNameHashOnly)
{
    struct Case
    {
        const char* name;
        int expectedBytes; // 0: not found
    };

    // In the last case, 31 × 109 + 81 and 31 × 108 + 112 both equal 3460 and all earlier
    // characters are identical, so the two names hash alike.
    const Case cases[] = {
        {"Ambient_BreathingSoil_qvlp", 400},
        {"Vocal_WhisperTrails_qvlp", 365},
        {"Ambient_BreathingSoil.qvlp", 0}, // the file name form is not a resource name
        {"ambient_breathingsoil_qvlp", 0},
        {"", 0},
        {nullptr, 0},
        // Same 31-based hash as Ambient_BreathingSoil_qvlp: 31 * 'm' + 'Q' == 31 * 'l' + 'p'.
        {"Ambient_BreathingSoil_qvmQ", 400},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name != nullptr ? c.name : "(null)");
        int numBytes = -1;
        const auto* data = findNamedResource (c.name, numBytes);
        EXPECT_EQ (numBytes, c.expectedBytes);
        if (c.expectedBytes == 0)
            EXPECT_EQ (data, nullptr);
        else
            ASSERT_TRUE (data != nullptr && juce::String (data).startsWith ("<QuorvalePreset"));
    }
}
