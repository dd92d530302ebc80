// The graphics object of a picture ("pluginPictureGraphicsGetter"): draws into that picture.
// Its one method the plug-in loads is DrawPicture, which scales a source rectangle of a picture
// into a destination rectangle, the source's mask or alpha going along.
#pragma once

#include <cstdint>
#include <string>

#include "host/Object.h"
#include "host/pictures/Picture.h"

namespace host {

class Graphics : public Object {
 public:
  // Holds a host reference to the picture; one reference, owned by the plug-in.
  static Graphics* Create(Picture* target);
  Picture* target() const { return target_; }
  // Answers hostapi::kDrawPictureDeclaration, character for character.
  void* LoadMethod(const std::string& declaration) override;
  void ReleaseHeld() override;

 private:
  explicit Graphics(Picture* target);
  Picture* target_;
};

// Draws the source rectangle (sx, sy, sw, sh) of source into (x, y, w, h) of target, scaling:
// through Core Graphics (pixman) between bitmap contexts, by area averaging (AreaScaling.h)
// between console images, by nearest pixel between any other stores. Each keeps a uniform
// colour exactly. sw or sh of -10000 stand for the rest of the source. Empty rectangles draw
// nothing.
void DrawPicture(Picture* target, Picture* source, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh);

}  // namespace host
