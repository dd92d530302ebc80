// A picture held as whole rows in memory, handed to the PNG writer as its row source.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/png/PngCodec.h"

namespace pngtest {

struct Picture {
  uint32_t width, height;
  pngcodec::Channels channels;
  std::vector<uint8_t> bytes;
};

inline void PictureRow(void* context, uint32_t y, uint8_t* row) {
  const auto* p = static_cast<const Picture*>(context);
  const size_t rowBytes = size_t(p->width) * size_t(p->channels);
  std::memcpy(row, p->bytes.data() + y * rowBytes, rowBytes);
}

}  // namespace pngtest
