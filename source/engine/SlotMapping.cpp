#include "PluginProcessor.h"

// Placeholder mapping until the algorithm kernels are built: the slot leaves
// the block as it is and applies no drift.
void QuorvaleFXProcessor::processSlot (int slot, SlotEngine&, int, juce::AudioBuffer<float>&, bool, bool, float, double,
                                       int, float, int) noexcept
{
    for (auto& offset : modulationOffsets[slot])
        offset.store (0.0f, std::memory_order_relaxed);
}
