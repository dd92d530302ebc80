// samplegen: writes the sample icon's pictures, iconN.png (colour) and maskN.png (grey, black
// opaque), at 16, 32, 48 and 128 pixels into a folder, through the host stand-in's PNG saving.
//   samplegen FOLDER
#include <iostream>
#include <string>

#include "SampleArt.h"
#include "host/Host.h"
#include "host/pictures/Picture.h"
#include "host/pictures/PicturePng.h"

namespace {

// A new picture (one host reference, released by the caller) painted from the art.
host::Picture* PaintedPicture(const samplegen::Art& art, bool asMask) {
  host::Picture* picture = host::Picture::Create(art.size, art.size, false);
  if (picture == nullptr) return nullptr;
  picture->TakeFromPlugin();
  for (int32_t y = 0; y < art.size; ++y) {
    for (int32_t x = 0; x < art.size; ++x) {
      const size_t at = size_t(y) * size_t(art.size) + size_t(x);
      const uint8_t grey = art.mask[at];
      picture->SetPixel(x, y, asMask ? host::Rgba{grey, grey, grey, 255}
                                     : host::Rgba{art.rgb[at * 3], art.rgb[at * 3 + 1],
                                                  art.rgb[at * 3 + 2], 255});
    }
  }
  return picture;
}

bool Save(const samplegen::Art& art, bool asMask, const std::string& path) {
  host::Picture* picture = PaintedPicture(art, asMask);
  if (picture == nullptr) {
    std::cerr << "samplegen: the host cannot make a " << art.size << " pixel picture\n";
    return false;
  }
  std::string error;
  const bool saved = host::SavePicturePng(*picture, path, &error);
  picture->HostRelease();
  if (!saved) {
    std::cerr << "samplegen: " << error << "\n";
    return false;
  }
  std::cout << "wrote " << path << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: samplegen FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  host::Host host;  // pictures live in a host's store
  for (int32_t size : {16, 32, 48, 128}) {
    const samplegen::Art art = samplegen::DrawSampleIcon(size);
    const std::string suffix = std::to_string(size) + ".png";
    if (!Save(art, false, folder + "/icon" + suffix) || !Save(art, true, folder + "/mask" + suffix)) {
      return 1;
    }
  }
  return 0;
}
