#include "AlgorithmTable.h"
#include "PluginProcessor.h"
#include "ScaleQuantiser.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int maxParams = 5;

// For every algorithm, the row of parameterSpecs behind each descriptor and
// the row of syncParamIds behind its tempo-sync choice. Worked out once when
// the module loads (both tables are constants by then), so the audio thread
// never compares or builds id strings.
struct AlgorithmRows
{
    int specRow[maxParams];
    bool isPitch[maxParams];
    int syncRow;
};

bool sameId (const char* a, const char* b) noexcept { return a != nullptr && b != nullptr && std::strcmp (a, b) == 0; }

// The parameters whose value scale quantisation snaps; the pitch-variation
// amounts are quantised by their kernels instead.
bool isPitchParameter (const char* slotAId) noexcept
{
    for (const auto* pitchId : {"glut_pitch", "gl_pitch", "po_pitch", "gh_pitch", "sl_pitch"})
        if (sameId (slotAId, pitchId))
            return true;
    return false;
}

struct AlgorithmRowTable
{
    AlgorithmRows rows[numAlgorithmRows];
};

AlgorithmRowTable buildAlgorithmRows() noexcept
{
    AlgorithmRowTable table{};

    for (int a = 0; a < numAlgorithmRows; ++a)
    {
        const auto& info = algorithmTable[a];
        auto& rows = table.rows[a];

        for (int i = 0; i < maxParams; ++i)
        {
            rows.specRow[i] = 0;
            rows.isPitch[i] = false;

            if (i >= info.numParams)
                continue;

            for (int s = 0; s < numParameterSpecs; ++s)
                if (sameId (info.params[i].id, parameterSpecs[(size_t) s].id))
                    rows.specRow[i] = s;

            rows.isPitch[i] = isPitchParameter (info.params[i].id);
        }

        rows.syncRow = -1;
        for (int s = 0; s < numSyncParams; ++s)
            if (sameId (info.syncParamId, syncParamIds[(size_t) s]))
                rows.syncRow = s;
    }

    return table;
}

const AlgorithmRowTable algorithmRows = buildAlgorithmRows();

// Limits written so that a value that is not a number ends at the low end
// rather than inside a kernel's index arithmetic; every other value is
// limited exactly as "below lo gives lo, else the smaller of hi and v".
inline float limitTo (float value, float lo, float hi) noexcept { return value >= lo ? (value < hi ? value : hi) : lo; }
inline float atLeast (float value, float lo) noexcept { return value >= lo ? value : lo; }
} // namespace

void QuorvaleFXProcessor::processSlot (int slot, SlotEngine& engine, int algorithmIndex,
                                       juce::AudioBuffer<float>& buffer, bool on, bool frozen, float blend, double bpm,
                                       int scaleIndex, float driftAmount, int midiSlice) noexcept
{
    const auto& info = algorithmTable[algorithmIndex];
    const auto& rows = algorithmRows.rows[algorithmIndex];
    const auto& drift = driftGenerators[slot];
    auto& offsets = modulationOffsets[slot];

    // Tempo sync: -1 leaves the synced parameter to its own knob.
    auto syncValue = -1.0f;
    if (rows.syncRow >= 0)
    {
        // Compared as a float first, so a choice that is not a number means "Free".
        const auto choice = readFloat (ParamIndex::syncOf (slot, rows.syncRow));
        if (choice >= 1.0f)
        {
            const auto beats = choice < (float) numSyncChoices ? syncBeats[(int) choice] : 0.0;
            // A tempo below 20 bpm, or one that is not a number, counts as 20.
            const auto tempo = bpm >= 20.0 ? bpm : 20.0;
            const auto seconds = beats * 60.0 / tempo;

            if (info.syncMode == AlgorithmInfo::syncTimeMs)
                syncValue = (float) (seconds * 1000.0);
            else
                syncValue = (float) (1.0 / (seconds > 0.001 ? seconds : 0.001));
        }
    }

    const auto driftActive = driftAmount > 0.0001f;
    float x[maxParams]{};

    for (int i = 0; i < info.numParams; ++i)
    {
        const auto& descriptor = info.params[i];
        const auto index = ParamIndex::specOf (slot, rows.specRow[i]);
        const auto& range = getParameterAt (index).getNormalisableRange();
        auto offset = 0.0f;
        float value;

        if (i == info.syncParamIndex && syncValue >= 0.0f)
        {
            value = syncValue < range.start ? range.start : juce::jmin (range.end, syncValue);
        }
        else
        {
            value = readFloat (index);

            // A host or a stored state can hand a parameter "nan"; it must not
            // travel on into a kernel's read positions.
            if (std::isnan (value))
                value = range.start;

            if (driftActive && descriptor.driftDepth > 0.0f)
            {
                const auto n = range.convertTo0to1 (value);
                const auto m = limitTo (n + drift.values[i] * descriptor.driftDepth * driftAmount, 0.0f, 1.0f);
                value = range.convertFrom0to1 (m);
                offset = m - n;
            }

            if (scaleIndex > 0 && rows.isPitch[i])
                value = quantiseToScale (value, scaleIndex);
        }

        x[i] = value;
        offsets[i].store (offset, std::memory_order_relaxed);
    }

    for (int i = info.numParams; i < maxParams; ++i)
        offsets[i].store (0.0f, std::memory_order_relaxed);

    const auto width = limitTo (readFloat (ParamIndex::widthOf (slot)), 0.0f, 1.0f);
    blend = limitTo (blend, 0.0f, 1.0f);

    const auto writeCommon = [&] (auto& record) noexcept
    {
        record.on = on;
        record.frozen = frozen;
        record.blend = blend;
        record.width = width;
    };

    switch (algorithmIndex)
    {
        case 0:
        {
            auto& r = engine.rpls;
            writeCommon (r);
            r.delaySamples = (float) ((double) x[0] * r.sampleRate * 0.001);
            r.feedback = limitTo (x[1], 0.0f, 0.85f);
            r.modRate = x[2];
            r.modDepthSamples = (float) ((double) x[3] * 0.2 * r.sampleRate);
            r.inputGain.setTargetValue (frozen ? 0.0f : 1.0f);
            processRpls (r, buffer);
            break;
        }

        case 1:
        {
            auto& r = engine.glut;
            writeCommon (r);
            r.position = limitTo (x[0], 0.0f, 1.0f);
            r.grainSizeMs = atLeast (x[1], 5.0f);
            r.density = atLeast (x[2], 0.5f);
            r.pitch = x[3];
            r.jitter = limitTo (x[4], 0.0f, 1.0f);
            processGlut (r, buffer);
            break;
        }

        case 6:
        {
            auto& r = engine.otis;
            writeCommon (r);
            r.loopLength = limitTo (x[0], 0.05f, 1.0f);
            r.speed = limitTo (x[1], -2.0f, 2.0f);
            r.feedback = limitTo (x[2], 0.0f, 1.05f);
            r.drive = limitTo (x[3], 0.0f, 1.0f);
            processOtis (r, buffer);
            break;
        }

        case 7:
        {
            auto& r = engine.pools;
            writeCommon (r);
            r.decay = limitTo (x[0], 0.0f, 0.95f);
            r.damping = limitTo (x[1], 0.0f, 0.95f);
            r.shimmer = limitTo (x[2], 0.0f, 1.0f);
            r.pitch = x[3];
            processPools (r, buffer);
            break;
        }

        case 8:
        {
            auto& r = engine.amen;
            r.scale = scaleIndex;
            if (midiSlice >= 0)
                r.midiSlice.store (midiSlice);
            writeCommon (r);
            r.rate = atLeast (x[0], 0.5f);
            r.reverseProbability = limitTo (x[1], 0.0f, 1.0f);
            r.retrigger = limitTo (x[2], 0.0f, 1.0f);
            r.pitchVariance = limitTo (x[3], 0.0f, 24.0f);
            processAmen (r, buffer);
            break;
        }

        case 9:
        {
            auto& r = engine.greyhole;
            writeCommon (r);
            r.delayMs = atLeast (x[0], 20.0f);
            r.feedback = limitTo (x[1], 0.0f, 0.85f);
            r.diffusion = limitTo (x[2], 0.0f, 1.0f);
            r.pitch = x[3];
            processGreyhole (r, buffer);
            break;
        }

        case 10:
        {
            auto& r = engine.slicer;
            if (midiSlice >= 0)
                r.midiSlice.store (midiSlice);
            writeCommon (r);
            r.rate = atLeast (x[0], 0.5f);
            r.jumpProbability = limitTo (x[1], 0.0f, 1.0f);
            r.reverseProbability = limitTo (x[2], 0.0f, 1.0f);
            r.pitch = x[3];
            processSlicer (r, buffer);
            break;
        }

        case 2:
        {
            auto& r = engine.cranes;
            writeCommon (r);
            r.loopStart = limitTo (x[0], 0.0f, 1.0f);
            r.loopLength = limitTo (x[1], 0.05f, 1.0f);
            r.speed = limitTo (x[2], -2.0f, 2.0f);
            r.smooth = limitTo (x[3], 0.0f, 1.0f);
            processCranes (r, buffer);
            break;
        }

        case 3:
        {
            auto& r = engine.barcode;
            writeCommon (r);
            r.scale = scaleIndex;
            if (midiSlice >= 0)
                r.midiSlice.store (midiSlice, std::memory_order_relaxed);
            // Limited before rounding: the limits are whole, so the nearest
            // integer (halves away from zero) comes out the same.
            r.slices = (int32_t) std::lround (limitTo (x[0], 2.0f, 32.0f));
            r.rate = atLeast (x[1], 0.5f);
            r.probability = limitTo (x[2], 0.0f, 1.0f);
            r.pitchVariance = limitTo (x[3], 0.0f, 12.0f);
            processBarcode (r, buffer);
            break;
        }

        case 4:
        {
            auto& r = engine.reels;
            writeCommon (r);
            r.speed = limitTo (x[0], 0.0f, 2.0f);
            r.wow = limitTo (x[1], 0.0f, 1.0f);
            r.flutter = limitTo (x[2], 0.0f, 1.0f);
            r.saturation = limitTo (x[3], 0.0f, 1.0f);
            processReels (r, buffer);
            break;
        }

        case 5:
        {
            auto& r = engine.glaciers;
            writeCommon (r);
            r.stretch = limitTo (x[0], 0.02f, 1.0f);
            r.windowMs = atLeast (x[1], 50.0f);
            r.diffusion = limitTo (x[2], 0.0f, 1.0f);
            r.pitch = x[3];
            r.windowSamples = juce::jmax (64, (int) ((double) r.windowMs * 0.001 * r.sampleRate));
            processGlaciers (r, buffer);
            break;
        }

        // Further algorithms join the dispatch here.
        default:
            break;
    }
}
