#pragma once

// The two vector images of the editor, as 64 x 64 SVG documents compiled into
// the module: the product logo for the header and the maker's mark for the
// credit line.
namespace EditorArtwork
{
extern const char* const logoSvg;
extern const char* const markSvg;
} // namespace EditorArtwork
