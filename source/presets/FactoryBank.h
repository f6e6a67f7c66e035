#pragma once

// The factory presets compiled into the module. Each resource is named after
// its file with the "." replaced by "_" (Ambient_CathedralofMoss_qvlp).
constexpr int numFactoryResources = 50;
extern const char* const factoryResourceNames[numFactoryResources];

// Returns the bytes of a named resource (followed by a zero byte that numBytes
// does not count), or nullptr with numBytes 0. The lookup is by the 31-based
// hash of the name alone, as the generated resource table does it.
const char* findNamedResource (const char* resourceNameUTF8, int& numBytes);
