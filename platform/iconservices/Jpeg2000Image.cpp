#include "FamilyFormat.h"
#include "ImagePayloads.h"
#include "Jpeg2000Samples.h"

#include <openjpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace iconservices {
namespace {

// Bounds on what the decoder is asked to do, checked on our own reading of the codestream's
// size marker before the library allocates anything for it.
constexpr uint32_t kMaxTiles = 4096;
constexpr int kMaxComponents = 4;
constexpr uint32_t kMaxPrecision = 16;

uint16_t ReadBigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// The codestream inside a payload: the payload itself, or the contents of its 'jp2c' box.
bool FindCodestream(const uint8_t* payload, size_t length, const uint8_t** start, size_t* size) {
  if (length >= 4 && payload[0] == 0xFF && payload[1] == 0x4F) {
    *start = payload;
    *size = length;
    return true;
  }
  size_t position = 0;
  while (length - position >= 8) {
    const uint8_t* box = payload + position;
    uint64_t boxLength = ReadBigEndian32(box);
    const uint32_t boxType = ReadBigEndian32(box + 4);
    size_t header = 8;
    if (boxLength == 1) {
      if (length - position < 16) return false;
      boxLength = (uint64_t(ReadBigEndian32(box + 8)) << 32) | ReadBigEndian32(box + 12);
      header = 16;
    } else if (boxLength == 0) {
      boxLength = length - position;
    }
    if (boxLength < header || boxLength > length - position) return false;
    if (boxType == FourCC("jp2c")) {
      *start = box + header;
      *size = size_t(boxLength) - header;
      return true;
    }
    position += size_t(boxLength);
  }
  return false;
}

// The SIZ marker must describe one image of pixels x pixels, components sampled at every pixel,
// in few enough tiles.
bool SizeMarkerFits(const uint8_t* codestream, size_t length, int pixels) {
  constexpr size_t kFixed = 4 + 2 + 36 + 2;  // SOC, SIZ, Lsiz .. YTOsiz, Csiz
  if (length < kFixed || ReadBigEndian16(codestream) != 0xFF4F ||
      ReadBigEndian16(codestream + 2) != 0xFF51) {
    return false;
  }
  const uint8_t* siz = codestream + 4;
  const size_t markerLength = ReadBigEndian16(siz);
  const uint32_t xsiz = ReadBigEndian32(siz + 4), ysiz = ReadBigEndian32(siz + 8);
  const uint32_t xo = ReadBigEndian32(siz + 12), yo = ReadBigEndian32(siz + 16);
  const uint32_t xt = ReadBigEndian32(siz + 20), yt = ReadBigEndian32(siz + 24);
  const uint32_t xto = ReadBigEndian32(siz + 28), yto = ReadBigEndian32(siz + 32);
  const int components = ReadBigEndian16(siz + 36);
  if (components < 1 || components > kMaxComponents) return false;
  if (markerLength != 38 + 3 * size_t(components) || length - 4 < markerLength) return false;
  if (xsiz <= xo || ysiz <= yo || xsiz - xo != uint32_t(pixels) || ysiz - yo != uint32_t(pixels))
    return false;
  if (xt == 0 || yt == 0 || xto > xo || yto > yo || xt > xsiz - xto || yt > ysiz - yto)
    return false;
  const uint64_t tiles =
      uint64_t((xsiz - xto + xt - 1) / xt) * uint64_t((ysiz - yto + yt - 1) / yt);
  if (tiles > kMaxTiles) return false;
  for (int c = 0; c < components; ++c) {
    const uint8_t* component = siz + 38 + 3 * c;
    if ((component[0] & 0x7F) + 1u > kMaxPrecision || component[1] != 1 || component[2] != 1)
      return false;
  }
  return true;
}

struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t position;
};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (stream->position >= stream->size) return OPJ_SIZE_T(-1);
  const size_t n = std::min(size_t(count), stream->size - stream->position);
  std::memcpy(buffer, stream->data + stream->position, n);
  stream->position += n;
  return n;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (count < 0 || uint64_t(count) > stream->size - stream->position) {
    stream->position = stream->size;
    return -1;
  }
  stream->position += size_t(count);
  return count;
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  if (offset < 0 || uint64_t(offset) > stream->size) return OPJ_FALSE;
  stream->position = size_t(offset);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

// Everything the library hands out, released on every path.
struct Decoder {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  ~Decoder() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

SampleFormat FormatOf(const opj_image_comp_t& component) {
  return SampleFormat{component.prec, component.sgnd != 0};
}

// The library's own thread pool, where it has one: code blocks decode side by side. A few
// threads are enough for members of 1024 pixels at most, on a machine others share; below
// 256 pixels starting them costs more than it saves.
constexpr int kThreadedFromPixels = 256;

int DecoderThreads(int pixels) {
  if (pixels < kThreadedFromPixels) return 1;
  static const int threads = [] {
    if (!opj_has_thread_support()) return 1;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return int(std::clamp<long>(cores, 1, 4));
  }();
  return threads;
}

}  // namespace

OSErr DecodeJpeg2000Image(const uint8_t* payload, size_t length, int pixels, uint8_t* argb) {
  const uint8_t* codestream = nullptr;
  size_t codestreamLength = 0;
  if (!FindCodestream(payload, length, &codestream, &codestreamLength) ||
      !SizeMarkerFits(codestream, codestreamLength, pixels)) {
    return paramErr;
  }
  const bool boxed = codestream != payload;

  Decoder decoder;
  MemoryStream memory{payload, length, 0};
  decoder.codec = opj_create_decompress(boxed ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  decoder.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (decoder.codec == nullptr || decoder.stream == nullptr) return memFullErr;
  opj_stream_set_user_data(decoder.stream, &memory, nullptr);
  opj_stream_set_user_data_length(decoder.stream, length);
  opj_stream_set_read_function(decoder.stream, ReadStream);
  opj_stream_set_skip_function(decoder.stream, SkipStream);
  opj_stream_set_seek_function(decoder.stream, SeekStream);
  opj_set_error_handler(decoder.codec, Quiet, nullptr);
  opj_set_warning_handler(decoder.codec, Quiet, nullptr);
  opj_set_info_handler(decoder.codec, Quiet, nullptr);

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(decoder.codec, &parameters) ||
      (DecoderThreads(pixels) > 1 &&
       !opj_codec_set_threads(decoder.codec, DecoderThreads(pixels))) ||
      !opj_read_header(decoder.stream, decoder.codec, &decoder.image) ||
      !opj_decode(decoder.codec, decoder.stream, decoder.image) ||
      !opj_end_decompress(decoder.codec, decoder.stream)) {
    return paramErr;
  }

  // A palette in the box form can change the components, so the decoded image is checked again.
  const opj_image_t& image = *decoder.image;
  if (image.numcomps < 1 || image.numcomps > uint32_t(kMaxComponents) ||
      image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC ||
      image.color_space == OPJ_CLRSPC_CMYK) {
    return paramErr;
  }
  for (uint32_t c = 0; c < image.numcomps; ++c) {
    const opj_image_comp_t& component = image.comps[c];
    if (component.data == nullptr || component.w != uint32_t(pixels) ||
        component.h != uint32_t(pixels) || component.prec < 1 || component.prec > kMaxPrecision) {
      return paramErr;
    }
  }

  // Grey, grey + alpha, RGB or RGB + alpha; alpha is the component marked so, else the last.
  // Any other set (opacity alone, two opacities, two colours) is no image.
  const int count = int(image.numcomps);
  int alpha = -1, marked = 0;
  for (int c = 0; c < count; ++c) {
    if (image.comps[c].alpha != 0) alpha = c, ++marked;
  }
  if (marked > 1) return paramErr;
  if (alpha < 0 && (count == 2 || count == 4)) alpha = count - 1;
  const int colours = count - (alpha < 0 ? 0 : 1);
  if (colours != 1 && colours != 3) return paramErr;
  int colour[3];
  for (int c = 0, k = 0; c < count; ++c) {
    if (c != alpha) colour[k++] = c;
  }

  // A row at a time: each channel's samples as bytes, then the four planes interleaved. A
  // missing alpha is one opaque plane; grey is one plane for all three colours.
  const size_t width = size_t(pixels);
  std::vector<uint8_t> planes;
  try {
    planes.resize(width * 4);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  uint8_t* alphaPlane = planes.data();
  uint8_t* colourPlane[3] = {alphaPlane + width, alphaPlane + 2 * width, alphaPlane + 3 * width};
  if (alpha < 0) std::fill_n(alphaPlane, width, uint8_t(255));
  const uint8_t* green = colourPlane[colours == 1 ? 0 : 1];
  const uint8_t* blue = colourPlane[colours == 1 ? 0 : 2];
  for (size_t y = 0; y < width; ++y) {
    if (alpha >= 0) {
      const opj_image_comp_t& component = image.comps[alpha];
      SamplesToBytes(component.data + y * width, width, FormatOf(component), alphaPlane);
    }
    for (int k = 0; k < colours; ++k) {
      const opj_image_comp_t& component = image.comps[colour[k]];
      SamplesToBytes(component.data + y * width, width, FormatOf(component), colourPlane[k]);
    }
    InterleaveArgb(alphaPlane, colourPlane[0], green, blue, width, argb + y * width * 4);
  }
  return noErr;
}

}  // namespace iconservices
