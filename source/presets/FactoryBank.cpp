/*
 * Lists the names of the fifty compiled-in presets and looks up their bytes by name. The list
 * follows file-name order, which is the bank's order, category first; lookups reach the generated
 * preset data only when QUORVALE_HAS_FACTORY_PRESETS is set, and otherwise find nothing.
 */
#include "FactoryBank.h"

#if QUORVALE_HAS_FACTORY_PRESETS
#include "FactoryPresetData.h"
#endif

// In file-name order, which is the order of the bank: category, then name.
const char* const factoryResourceNames[numFactoryResources] = {
    "Ambient_BreathingSoil_qvlp",    "Ambient_CathedralofMoss_qvlp",  "Ambient_DeepQuorvale_qvlp",
    "Ambient_FoggyMorning_qvlp",     "Ambient_FrozenPond_qvlp",       "Ambient_GlacialSunrise_qvlp",
    "Ambient_HyphaeBloom_qvlp",      "Ambient_ShimmerVeil_qvlp",      "Ambient_SlowSpores_qvlp",
    "Ambient_SporeDrift_qvlp",       "Ambient_TapeGhosts_qvlp",       "Ambient_UndergroundRiver_qvlp",
    "Broken_CollapsedTape_qvlp",     "Broken_CrushedEcho_qvlp",       "Broken_DataRot_qvlp",
    "Broken_FeedbackGarden_qvlp",    "Broken_TotalDecay_qvlp",        "Broken_WrongSpeedBloom_qvlp",
    "Drums_BarcodePercussion_qvlp",  "Drums_BrokenBeatRepeater_qvlp", "Drums_DubSkankEcho_qvlp",
    "Drums_GhostHats_qvlp",          "Drums_GlitchMarch_qvlp",        "Drums_HalftimeTape_qvlp",
    "Drums_JungleCutter_qvlp",       "Drums_PumpingReels_qvlp",       "Drums_RewindJunglist_qvlp",
    "Drums_StutterEngine_qvlp",      "Live_CutUpArtist_qvlp",         "Live_FreezePerformer_qvlp",
    "Live_LiveDubStation_qvlp",      "Live_LoopSculptor_qvlp",        "Live_MomentaryChaos_qvlp",
    "Live_RiserMachine_qvlp",        "Live_StageShimmer_qvlp",        "Texture_CaveDrips_qvlp",
    "Texture_InsectChatter_qvlp",    "Texture_MagneticFields_qvlp",   "Texture_MicroscopicWorld_qvlp",
    "Texture_QuorvalicNetwork_qvlp", "Texture_RustandDust_qvlp",      "Texture_StaticBloom_qvlp",
    "Texture_TundraWind_qvlp",       "Vocal_ChoirofSpores_qvlp",      "Vocal_GranularThroat_qvlp",
    "Vocal_OctaveBloom_qvlp",        "Vocal_TapeVoiceMemo_qvlp",      "Vocal_UnderwaterVerse_qvlp",
    "Vocal_VocalChopper_qvlp",       "Vocal_WhisperTrails_qvlp",
};

// factoryResourceNames is not consulted here, so a name is found only if the generated table knows
// it.
const char* findNamedResource (const char* resourceNameUTF8, int& numBytes)
{
#if QUORVALE_HAS_FACTORY_PRESETS
    // The generated lookup hashes the name as h = 31 * h + c over its bytes
    // and switches on the hash values computed at build time.
    return FactoryPresetData::getNamedResource (resourceNameUTF8, numBytes);
#else
    (void) resourceNameUTF8;
    // Setting numBytes as well as returning nullptr gives a zero count on every miss, including
    // builds without presets.
    numBytes = 0;
    return nullptr;
#endif
}
