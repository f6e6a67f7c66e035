#pragma once

// Snaps a pitch in semitones to the nearest note of a "scale" choice
// (0 Chromatic leaves it alone; 1 Major, 2 Minor, 3 Penta, 4 Oct+5th).
// Of two equally near notes the lower wins. A value whose octave does not fit
// an int (infinite, not a number) gives 0. Pure and allocation-free.
float quantiseToScale (float value, int scaleIndex);
