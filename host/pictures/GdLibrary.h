// libgd, loaded the first time a console or web application's picture needs it: a desktop run
// never maps it, nor the dozens of image format libraries it brings along. The functions are
// libgd's own, resolved once; the image records are used through gd.h's layout as before.
#pragma once

struct gdImageStruct;

namespace host {
namespace gd {

// A true-colour image of width x height, or null when libgd cannot be loaded or the image
// cannot be made (the first failure to load is reported once on standard error).
gdImageStruct* CreateTrueColor(int width, int height);
void Destroy(gdImageStruct* image);
void SaveAlpha(gdImageStruct* image, int save);
// gdImageSetPixel: clipped, blended as the image's alpha blending mode says.
void SetPixel(gdImageStruct* image, int x, int y, int color);

// True once libgd has been loaded into the process.
bool Loaded();

}  // namespace gd
}  // namespace host
