#include "FamilyFormat.h"
#include "ImagePayloads.h"
#include "Jpeg2000Samples.h"

#include "HelperThreads.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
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

// True when every coding style marker, of the main header and of each tile-part header, asks
// for the reversible (5/3) wavelet. Decoded in bands of rows, such an image gives exactly the
// samples of its whole decoding (integer lifting, checked on the real files); the irreversible
// one is left whole. False for a codestream whose markers do not read as they should.
bool OnlyReversibleWavelets(const uint8_t* codestream, size_t length, int components) {
  constexpr uint16_t kCod = 0xFF52, kCoc = 0xFF53, kSot = 0xFF90, kSod = 0xFF93, kEoc = 0xFFD9;
  const size_t componentBytes = components < 257 ? 1 : 2;
  // A coding style segment's transform byte: after Scod, SGcod and four bytes of SPcod; a
  // component's, after its index, Scoc and four bytes of SPcoc.
  // False for a COD or COC segment (its length field at segment) that asks for another
  // wavelet or is too short to say; true for any other marker.
  auto reversible = [&](uint16_t marker, size_t segment, size_t segmentLength) {
    if (marker != kCod && marker != kCoc) return true;
    const size_t transform = marker == kCod ? segment + 2 + 1 + 4 + 4
                                            : segment + 2 + componentBytes + 1 + 4;
    return transform < segment + segmentLength && codestream[transform] == 1;
  };
  size_t at = 2;  // after SOC
  bool sawTilePart = false;
  while (length - at >= 2) {
    const uint16_t marker = ReadBigEndian16(codestream + at);
    if (marker == kEoc) return sawTilePart;
    // A tile part's data is skipped by its SOT's length, so SOD is never met here.
    if (marker == kSod || length - at < 4) return false;
    const size_t segment = at + 2, segmentLength = ReadBigEndian16(codestream + segment);
    if (segmentLength < 2 || segmentLength > length - segment) return false;
    if (!reversible(marker, segment, segmentLength)) return false;
    if (marker == kSot) {
      if (segmentLength != 10) return false;
      const uint32_t tilePartLength = ReadBigEndian32(codestream + segment + 4);
      if (tilePartLength == 0) return false;  // "to the end": rare, and left whole
      if (tilePartLength > length - at) return false;
      // The tile part's own markers, up to its data.
      size_t header = segment + segmentLength;
      const size_t end = at + tilePartLength;
      while (end - header >= 2 && ReadBigEndian16(codestream + header) != kSod) {
        if (end - header < 4) return false;
        const uint16_t inner = ReadBigEndian16(codestream + header);
        const size_t innerLength = ReadBigEndian16(codestream + header + 2);
        if (innerLength < 2 || innerLength > end - header - 2) return false;
        if (!reversible(inner, header + 2, innerLength)) return false;
        header += 2 + innerLength;
      }
      if (end - header < 2) return false;  // no SOD
      sawTilePart = true;
      at = end;
      continue;
    }
    at = segment + segmentLength;
  }
  // The end of the data without EOC, which the decoder takes too.
  return sawTilePart && at == length;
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

// Everything the library hands out, released on every path, and the payload it reads.
struct Decoder {
  MemoryStream memory{nullptr, 0, 0};
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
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

// Never more decoders and threads than the cores the process may run on (the PNG writer's
// count, pngcodec::UsableCores).
int DecoderThreads(int pixels) {
  if (pixels < kThreadedFromPixels || !opj_has_thread_support()) return 1;
  return int(std::min(pngcodec::UsableCores(), 4u));
}

// How a large member is decoded where the cores allow: in bands of rows, each by a decoder of
// its own with threads of its own. The library hands its code blocks and wavelet passes to its
// threads one job at a time, and beyond 4 threads waits more than it gains; decoders side by
// side share nothing.
struct BandPlan {
  int bands, threadsEach;
};

BandPlan PlanFor(int pixels) {
  if (pixels < kThreadedFromPixels || !opj_has_thread_support() || pngcodec::UsableCores() < 6) {
    return {1, 1};
  }
  return {3, 2};
}

// Bands of at least one row, and never more decoders than a few cores' worth.
constexpr int kMostBands = 16;
int BandsFor(int asked, int pixels) { return std::clamp(asked, 1, std::min(pixels, kMostBands)); }

// rows [top, bottom) of the image by one decoder with threads threads (1: none of its own).
bool DecodeRows(const uint8_t* payload, size_t length, bool boxed, int threads, uint32_t top,
                uint32_t bottom, Decoder* decoder) {
  decoder->memory = MemoryStream{payload, length, 0};
  decoder->codec = opj_create_decompress(boxed ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  decoder->stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (decoder->codec == nullptr || decoder->stream == nullptr) return false;
  opj_stream_set_user_data(decoder->stream, &decoder->memory, nullptr);
  opj_stream_set_user_data_length(decoder->stream, length);
  opj_stream_set_read_function(decoder->stream, ReadStream);
  opj_stream_set_skip_function(decoder->stream, SkipStream);
  opj_stream_set_seek_function(decoder->stream, SeekStream);
  opj_set_error_handler(decoder->codec, Quiet, nullptr);
  opj_set_warning_handler(decoder->codec, Quiet, nullptr);
  opj_set_info_handler(decoder->codec, Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(decoder->codec, &parameters) ||
      (threads > 1 && !opj_codec_set_threads(decoder->codec, threads)) ||
      !opj_read_header(decoder->stream, decoder->codec, &decoder->image)) {
    return false;
  }
  const opj_image_t& image = *decoder->image;
  const bool whole = top == 0 && image.y1 - image.y0 == bottom;
  if (!whole && !opj_set_decode_area(decoder->codec, decoder->image, OPJ_INT32(image.x0),
                                     OPJ_INT32(image.y0 + top), OPJ_INT32(image.x1),
                                     OPJ_INT32(image.y0 + bottom))) {
    return false;
  }
  return opj_decode(decoder->codec, decoder->stream, decoder->image) &&
         opj_end_decompress(decoder->codec, decoder->stream);
}

// Which decoded components make the picture's channels.
struct Channels {
  int alpha = -1;  // -1: opaque
  int colours = 0;  // 1 (grey) or 3
  int colour[3] = {0, 0, 0};
  bool operator==(const Channels& other) const {
    return alpha == other.alpha && colours == other.colours && colour[0] == other.colour[0] &&
           colour[1] == other.colour[1] && colour[2] == other.colour[2];
  }
};

// The channels of a decoded image of pixels x rows; false for any other image.
bool ChannelsOf(const opj_image_t& image, int pixels, uint32_t rows, Channels* channels) {
  // A palette in the box form can change the components, so the decoded image is checked again.
  if (image.numcomps < 1 || image.numcomps > uint32_t(kMaxComponents) ||
      image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC ||
      image.color_space == OPJ_CLRSPC_CMYK) {
    return false;
  }
  for (uint32_t c = 0; c < image.numcomps; ++c) {
    const opj_image_comp_t& component = image.comps[c];
    if (component.data == nullptr || component.w != uint32_t(pixels) || component.h != rows ||
        component.prec < 1 || component.prec > kMaxPrecision) {
      return false;
    }
  }
  // Grey, grey + alpha, RGB or RGB + alpha; alpha is the component marked so, else the last.
  // Any other set (opacity alone, two opacities, two colours) is no image.
  const int count = int(image.numcomps);
  int alpha = -1, marked = 0;
  for (int c = 0; c < count; ++c) {
    if (image.comps[c].alpha != 0) alpha = c, ++marked;
  }
  if (marked > 1) return false;
  if (alpha < 0 && (count == 2 || count == 4)) alpha = count - 1;
  channels->alpha = alpha;
  channels->colours = count - (alpha < 0 ? 0 : 1);
  if (channels->colours != 1 && channels->colours != 3) return false;
  for (int c = 0, k = 0; c < count; ++c) {
    if (c != alpha) channels->colour[k++] = c;
  }
  return true;
}

// A row at a time: each channel's samples as bytes, then the four planes interleaved. A
// missing alpha is one opaque plane; grey is one plane for all three colours.
OSErr RowsToArgb(const opj_image_t& image, const Channels& channels, size_t width, size_t rows,
                 uint8_t* argb) {
  std::vector<uint8_t> planes;
  try {
    planes.resize(width * 4);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  uint8_t* alphaPlane = planes.data();
  uint8_t* colourPlane[3] = {alphaPlane + width, alphaPlane + 2 * width, alphaPlane + 3 * width};
  if (channels.alpha < 0) std::fill_n(alphaPlane, width, uint8_t(255));
  const uint8_t* green = colourPlane[channels.colours == 1 ? 0 : 1];
  const uint8_t* blue = colourPlane[channels.colours == 1 ? 0 : 2];
  for (size_t y = 0; y < rows; ++y) {
    if (channels.alpha >= 0) {
      const opj_image_comp_t& component = image.comps[channels.alpha];
      SamplesToBytes(component.data + y * width, width, FormatOf(component), alphaPlane);
    }
    for (int k = 0; k < channels.colours; ++k) {
      const opj_image_comp_t& component = image.comps[channels.colour[k]];
      SamplesToBytes(component.data + y * width, width, FormatOf(component), colourPlane[k]);
    }
    InterleaveArgb(alphaPlane, colourPlane[0], green, blue, width, argb + y * width * 4);
  }
  return noErr;
}

// The whole image by one decoder.
OSErr DecodeWhole(const uint8_t* payload, size_t length, bool boxed, int pixels, int threads,
                  uint8_t* argb) {
  Decoder decoder;
  if (!DecodeRows(payload, length, boxed, threads, 0, uint32_t(pixels), &decoder)) {
    return decoder.codec == nullptr || decoder.stream == nullptr ? memFullErr : paramErr;
  }
  Channels channels;
  if (!ChannelsOf(*decoder.image, pixels, uint32_t(pixels), &channels)) return paramErr;
  return RowsToArgb(*decoder.image, channels, size_t(pixels), size_t(pixels), argb);
}

// The image in bands of rows, each by its own decoder, the first on the calling thread; false
// when a band cannot be had as the whole would give it (the caller then decodes it whole).
bool DecodeInBands(const uint8_t* payload, size_t length, bool boxed, int pixels, BandPlan plan,
                   uint8_t* argb) {
  const int bands = BandsFor(plan.bands, pixels);
  std::vector<Decoder> decoders(static_cast<size_t>(bands));
  // Per band: 1 decoded, 0 failed, -1 not yet (its thread did not start).
  std::vector<signed char> decoded(static_cast<size_t>(bands), 0);
  auto top = [&](int band) {
    return uint32_t(uint64_t(pixels) * uint64_t(band) / uint64_t(bands));
  };
  auto decode = [&](int band) {
    decoded[size_t(band)] = DecodeRows(payload, length, boxed, plan.threadsEach, top(band),
                                       top(band + 1), &decoders[size_t(band)]);
  };
  std::vector<std::thread> threads;
  threads.reserve(size_t(bands));  // no allocation left to fail once a thread runs
  for (int band = 1; band < bands; ++band) {
    try {
      threads.emplace_back(decode, band);
    } catch (const std::system_error&) {
      decoded[size_t(band)] = -1;  // left for the calling thread
    }
  }
  decode(0);
  for (std::thread& thread : threads) thread.join();
  for (int band = 1; band < bands; ++band) {
    if (decoded[size_t(band)] < 0) decode(band);
  }
  // Every band must be the same picture: the same channels from the same header.
  Channels first;
  for (int band = 0; band < bands; ++band) {
    Channels channels;
    if (decoded[size_t(band)] != 1 ||
        !ChannelsOf(*decoders[size_t(band)].image, pixels, top(band + 1) - top(band), &channels) ||
        (band > 0 && !(channels == first))) {
      return false;
    }
    if (band == 0) first = channels;
  }
  const size_t width = size_t(pixels);
  for (int band = 0; band < bands; ++band) {
    if (RowsToArgb(*decoders[size_t(band)].image, first, width, top(band + 1) - top(band),
                   argb + size_t(top(band)) * width * 4) != noErr) {
      return false;
    }
  }
  return true;
}

// In bands as the plan says where the codestream allows it, else whole with wholeThreads.
OSErr Decode(const uint8_t* payload, size_t length, int pixels, uint8_t* argb, BandPlan plan,
             int wholeThreads, int* bandsDecoded) {
  if (bandsDecoded != nullptr) *bandsDecoded = 0;
  const uint8_t* codestream = nullptr;
  size_t codestreamLength = 0;
  if (!FindCodestream(payload, length, &codestream, &codestreamLength) ||
      !SizeMarkerFits(codestream, codestreamLength, pixels)) {
    return paramErr;
  }
  const bool boxed = codestream != payload;
  const int components = ReadBigEndian16(codestream + 4 + 36);
  try {
    if (plan.bands > 1 && OnlyReversibleWavelets(codestream, codestreamLength, components) &&
        DecodeInBands(payload, length, boxed, pixels, plan, argb)) {
      if (bandsDecoded != nullptr) *bandsDecoded = BandsFor(plan.bands, pixels);
      return noErr;
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  const OSErr status = DecodeWhole(payload, length, boxed, pixels, wholeThreads, argb);
  if (status == noErr && bandsDecoded != nullptr) *bandsDecoded = 1;
  return status;
}

}  // namespace

OSErr DecodeJpeg2000ImageInBands(const uint8_t* payload, size_t length, int pixels, uint8_t* argb,
                                 int bands, int threadsEach, int* bandsDecoded) {
  return Decode(payload, length, pixels, argb, BandPlan{bands, threadsEach}, threadsEach,
                bandsDecoded);
}

OSErr DecodeJpeg2000Image(const uint8_t* payload, size_t length, int pixels, uint8_t* argb) {
  return Decode(payload, length, pixels, argb, PlanFor(pixels), DecoderThreads(pixels), nullptr);
}

}  // namespace iconservices
