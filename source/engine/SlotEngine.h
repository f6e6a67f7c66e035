#pragma once

#include "kernels/AmenKernel.h"
#include "kernels/BarcodeKernel.h"
#include "kernels/CranesKernel.h"
#include "kernels/GlaciersKernel.h"
#include "kernels/GlutKernel.h"
#include "kernels/GreyholeKernel.h"
#include "kernels/OtisKernel.h"
#include "kernels/PoolsKernel.h"
#include "kernels/ReelsKernel.h"
#include "kernels/RplsKernel.h"
#include "kernels/SlicerKernel.h"

// All eleven algorithm states of one slot, side by side in algorithm-index
// order, so switching algorithms keeps each one's buffers and heads.
class SlotEngine
{
public:
    SlotEngine() = default;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    // Called with the block that the record of `algorithmIndex` just produced.
    // An infinite or not-a-number sample in it means that the record overflowed
    // (a huge but finite input can do that in a sum or a feedback path), and
    // what overflowed stays in its buffers and filters and would keep the slot
    // silent until a clear. So each such value in that record, and in the
    // block, becomes 0. A block that is all finite costs one read-only pass.
    void clearNonFinite (int algorithmIndex, juce::AudioBuffer<float>& block) noexcept;

    // Blocks that clearNonFinite had to mend, counted on the audio thread. It
    // is a safety net that should almost never be needed; the count shows it.
    juce::uint32 mendedBlocks = 0;

    // The display record of an algorithm index, null outside 0 to 10.
    VisualizerState* getAlgorithmStateByIndex (int algorithmIndex) noexcept;

    RplsState rpls;
    GlutState glut;
    CranesState cranes;
    BarcodeState barcode;
    ReelsState reels;
    GlaciersState glaciers;
    OtisState otis;
    PoolsState pools;
    AmenState amen;
    GreyholeState greyhole;
    SlicerState slicer;

    JUCE_DECLARE_NON_COPYABLE (SlotEngine)
};
