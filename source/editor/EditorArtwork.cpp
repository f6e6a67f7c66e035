#include "EditorArtwork.h"

namespace EditorArtwork
{
// A mushroom cap over a ring of spores, in the editor's teal tones.
const char* const logoSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <circle cx="32" cy="32" r="29" fill="none" stroke="#2B8A7E" stroke-width="3"/>
  <path d="M12 34 C12 18 22 10 32 10 C42 10 52 18 52 34 Z" fill="#2B8A7E"/>
  <path d="M27 34 L29 52 L35 52 L37 34 Z" fill="#1E6A60"/>
  <circle cx="24" cy="22" r="4" fill="#FBF6EC"/>
  <circle cx="38" cy="18" r="3" fill="#FBF6EC"/>
  <circle cx="43" cy="27" r="2.5" fill="#6FC2B4"/>
  <path d="M16 56 C24 52 40 52 48 56" fill="none" stroke="#6FC2B4" stroke-width="2.5" stroke-linecap="round"/>
</svg>)svg";

// Three stacked arcs, drawn in the faint grey of the credit text.
const char* const markSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <path d="M8 44 C20 20 44 20 56 44" fill="none" stroke="#ADB5BD" stroke-width="6" stroke-linecap="round"/>
  <path d="M18 46 C26 32 38 32 46 46" fill="none" stroke="#ADB5BD" stroke-width="6" stroke-linecap="round"/>
  <circle cx="32" cy="48" r="5" fill="#ADB5BD"/>
</svg>)svg";
} // namespace EditorArtwork
