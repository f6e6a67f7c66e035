#pragma once

#include "../VisualizerState.h"

// Sets the markers from `first` on to "no marker". A kernel writes its own
// markers before calling this rather than clearing all of them first, so the
// editor, reading at any moment, never sees a live marker vanish for a frame.
inline void clearMarkersFrom (VisualizerState& visualizer, int first) noexcept
{
    for (int m = first; m < VisualizerState::numMarkers; ++m)
        visualizer.setMarker (m, -1.0f);
}
