/*
 * Passes the slot's prepare and reset calls to each of the eleven algorithm states and maps an
 * algorithm index to that state's display record. The index numbering here (0 rpls up to 10
 * slicer) is the same one that clearNonFinite and processSlot switch on, so a new algorithm needs
 * a case in all three.
 */
#include "SlotEngine.h"

// Every state is prepared, not only the selected one, so that switching algorithm later reaches a
// state already prepared for this rate and block size.
void SlotEngine::prepare (double sampleRate, int maximumBlockSize)
{
    prepareRpls (rpls, sampleRate, maximumBlockSize);
    prepareGlut (glut, sampleRate, maximumBlockSize);
    prepareCranes (cranes, sampleRate, maximumBlockSize);
    prepareBarcode (barcode, sampleRate, maximumBlockSize);
    prepareReels (reels, sampleRate, maximumBlockSize);
    prepareGlaciers (glaciers, sampleRate, maximumBlockSize);
    prepareOtis (otis, sampleRate, maximumBlockSize);
    preparePools (pools, sampleRate, maximumBlockSize);
    prepareAmen (amen, sampleRate, maximumBlockSize);
    prepareGreyhole (greyhole, sampleRate, maximumBlockSize);
    prepareSlicer (slicer, sampleRate, maximumBlockSize);
}

void SlotEngine::reset() noexcept
{
    resetRpls (rpls);
    resetGlut (glut);
    resetCranes (cranes);
    resetBarcode (barcode);
    resetReels (reels);
    resetGlaciers (glaciers);
    resetOtis (otis);
    resetPools (pools);
    resetAmen (amen);
    resetGreyhole (greyhole);
    resetSlicer (slicer);
}

// An index outside 0 to 10 gives null, so callers must check before dereferencing.
VisualizerState* SlotEngine::getAlgorithmStateByIndex (int algorithmIndex) noexcept
{
    switch (algorithmIndex)
    {
        case 0:
            return &rpls.visualizer;
        case 1:
            return &glut.visualizer;
        case 2:
            return &cranes.visualizer;
        case 3:
            return &barcode.visualizer;
        case 4:
            return &reels.visualizer;
        case 5:
            return &glaciers.visualizer;
        case 6:
            return &otis.visualizer;
        case 7:
            return &pools.visualizer;
        case 8:
            return &amen.visualizer;
        case 9:
            return &greyhole.visualizer;
        case 10:
            return &slicer.visualizer;
        default:
            return nullptr;
    }
}
