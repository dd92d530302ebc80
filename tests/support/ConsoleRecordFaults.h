// Console image records the plug-in must refuse, made for a test from a console picture's own
// gdImage: the change is undone when the scope ends, so the picture is freed as it was made.
#pragma once

#include <gd.h>

#include <vector>

#include "host/pictures/Picture.h"

namespace testsupport {

class ConsoleRecordChange {
 public:
  explicit ConsoleRecordChange(host::Picture* picture)
      : image_(static_cast<gdImagePtr>(picture->store().storage())),
        saved_(*image_),
        rows_(image_->tpixels, image_->tpixels + image_->sy) {}
  ~ConsoleRecordChange() {
    *image_ = saved_;
    for (size_t r = 0; r < rows_.size(); ++r) image_->tpixels[r] = rows_[r];
  }
  ConsoleRecordChange(const ConsoleRecordChange&) = delete;
  ConsoleRecordChange& operator=(const ConsoleRecordChange&) = delete;

  gdImagePtr image() const { return image_; }

 private:
  gdImagePtr image_;
  gdImage saved_;
  std::vector<int*> rows_;
};

struct ConsoleRecordFault {
  const char* what;
  void (*apply)(gdImagePtr image);
};

// Each leaves a record that a description of the picture's size cannot be worked on through.
inline const ConsoleRecordFault kConsoleRecordFaults[] = {
    {"a palette table", [](gdImagePtr image) {
       image->pixels = reinterpret_cast<unsigned char**>(image->tpixels);
     }},
    {"no true-colour flag", [](gdImagePtr image) { image->trueColor = 0; }},
    {"no row table", [](gdImagePtr image) { image->tpixels = nullptr; }},
    {"a missing last row", [](gdImagePtr image) { image->tpixels[image->sy - 1] = nullptr; }},
    {"fewer columns than the description", [](gdImagePtr image) { image->sx -= 1; }},
    {"fewer rows than the description", [](gdImagePtr image) { image->sy -= 1; }},
};

}  // namespace testsupport
