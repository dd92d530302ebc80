// The bitmaps behind an AppKit image: one per pixel size an icon family offers, each a Core
// Graphics image, and the choice of the one to draw for a wanted size.
#pragma once

#include <cstddef>
#include <vector>

#include "CoreGraphics.h"
#include "IconServices.h"

namespace appkit {

struct Representation {
  CGImageRef image = nullptr;  // one reference, released by ReleaseRepresentations
  size_t pixelsWide = 0;
  size_t pixelsHigh = 0;
  bool hasAlpha = false;
  // The members that serve it, for a representation made before its bitmap (0: none).
  OSType alphaMember = 0, colourMember = 0, maskMember = 0;
};

// One representation per pixel size of the family, largest first. A size is served by its
// alpha member ('ic04'...'ic10') when there is one, else by its 24-bit member with its 8-bit
// mask as alpha, else by the 24-bit member alone (no alpha). Members that do not decode are
// passed over. Empty when the family offers none of these.
std::vector<Representation> RepresentationsFromIconFamily(IconFamilyHandle family);

// The same from the elements the family lists, without decoding any: each comes without its
// image, which MakeRepresentationImage gives when it is first drawn. A member that then does
// not decode leaves its size without a bitmap.
std::vector<Representation> ListRepresentations(IconFamilyHandle family);
// Decodes the representation's bitmap from the family when it has none yet; false when its
// members do not decode.
bool MakeRepresentationImage(IconFamilyHandle family, Representation* representation);

void ReleaseRepresentations(std::vector<Representation>* representations);

// The representation to draw for pixelsWide x pixelsHigh: the smallest that is at least as big
// both ways, so that it is reduced rather than enlarged; failing that, the biggest. Returns
// representations.size() when there is none.
size_t NearestRepresentation(const std::vector<Representation>& representations,
                             double pixelsWide, double pixelsHigh);

// Draws the from rectangle of the representation (in image points of an image of imageSize,
// origin at the bottom left; an empty rectangle means the whole image) scaled into rect of the
// context. Copy replaces the pixels under rect, clearing them first, so that transparency in
// the image is transparency in the context; any other operation composites over them. A fraction
// above 0 draws at full strength (the stand-in does not dissolve); 0 or less draws nothing.
// False when nothing could be drawn.
bool DrawRepresentation(CGContextRef context, CGRect rect, const Representation& representation,
                        CGSize imageSize, CGRect from, bool copy, CGFloat fraction);

}  // namespace appkit
