// Direct access to the 32-bit pixels of a host picture.
//
// An editor lives on the caller's stack. GetPictureEditor locks the picture's pixel storage
// through the host and places the cursor on the first pixel; the inline pixel operations then
// read or write one pixel and advance, NextRow steps to the next row. A PictureReader reads a
// picture a script passed in; a PictureWriter fills a new picture and hands it out with
// RenderPictureWriter. Releasing (destruction, reopening, rendering) unlocks the storage,
// clears the host's cached rendering after writing and drops the editor's reference.
//
// Pixel formats: 1 to 6 are bitmap contexts with that alpha info (bytes in memory order
// R G B A, A R G B, R G B A, A R G B, R G B x, x R G B); 8 is a console picture, one native
// word transparency << 24 | red << 16 | green << 8 | blue with transparency 0 for opaque.
// Any other format (a closed editor has 0) reads black and writes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "abi/HostInterface.h"
#include "plugin/picture/PictureDescription.h"

class PictureEditor {
 public:
  PictureEditor() = default;
  PictureEditor(const PictureEditor&) = delete;
  PictureEditor& operator=(const PictureEditor&) = delete;
  virtual ~PictureEditor();

  // Releases what the editor holds, then opens it on picture. forReading allows a drawn 32-bit
  // copy when the pixels cannot be reached directly; forWriting clears the host's cached
  // rendering when the editor lets go. Readers pass (true, false), writers (false, true).
  bool GetPictureEditor(REALpicture picture, signed char forReading, signed char forWriting);
  // The picture held, with a reference of its own for the caller (null when closed); the
  // editor is released.
  REALpicture RenderPictureWriter();

  inline void WritePixel(uint8_t r, uint8_t g, uint8_t b);
  inline void WritePixelAlpha(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
  inline void ReadPixel(uint8_t& r, uint8_t& g, uint8_t& b);
  inline void NextRow();

  // Row forms of WritePixel and WritePixelAlpha for whole-picture loops: the format is looked
  // at once, not per pixel. Each writes count pixels (no more than the row has left) and leaves
  // the cursor after them. The sources are A R G B bytes (alpha dropped unless withAlpha), R G B
  // bytes, or grey levels every step bytes (each 255 - level when inverted).
  inline void WriteRowFromARGB(const unsigned char* source, int32_t count, bool withAlpha);
  inline void WriteRowFromRGB(const unsigned char* source, int32_t count);
  inline void WriteGreyRow(const unsigned char* levels, int32_t step, int32_t count,
                           bool inverted);
  // The row form of ReadPixel: count pixels (no more than the row has left, the rest 0) as
  // R G B bytes into rgb, the cursor left after them.
  inline void ReadRowToRGB(unsigned char* rgb, int32_t count);

  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pixelFormat = 0;
  unsigned char* cursor = nullptr;
  REALpictureDescription description = {};
  unsigned char* baseAddress = nullptr;
  int32_t row = 0;
  REALpicture picture = nullptr;
  uint32_t** rowTable = nullptr;
  bool clearCacheOnRelease = false;
  bool descriptionLocked = false;

 private:
  void Release();
  // Opens the closed editor.
  bool Open(REALpicture picture, bool forReading, bool forWriting, bool copyAllowed);
  bool OpenBitmapContext(REALpicture picture, bool hasAlpha);
  bool OpenConsole(REALpicture picture);
  bool OpenCopy(REALpicture picture, bool forReading);
  bool Refuse(REALpicture picture);
  // How many of count pixels fit between the cursor and the end of its row.
  inline int32_t FitInRow(int32_t count) const;
};

class PictureReader : public PictureEditor {
 public:
  ~PictureReader() override;
};

class PictureWriter : public PictureEditor {
 public:
  ~PictureWriter() override;
};

inline void PictureEditor::WritePixel(uint8_t r, uint8_t g, uint8_t b) {
  switch (pixelFormat) {
    case 1: case 3: case 5:
      cursor[0] = r; cursor[1] = g; cursor[2] = b; cursor[3] = 255;
      break;
    case 2: case 4: case 6:
      cursor[0] = 255; cursor[1] = r; cursor[2] = g; cursor[3] = b;
      break;
    case 8: {
      const uint32_t word = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
      std::memcpy(cursor, &word, 4);
      break;
    }
    default:
      return;
  }
  cursor += 4;
}

inline void PictureEditor::WritePixelAlpha(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  switch (pixelFormat) {
    case 1: case 3: case 5:
      cursor[0] = r; cursor[1] = g; cursor[2] = b; cursor[3] = a;
      break;
    case 2: case 4: case 6:
      cursor[0] = a; cursor[1] = r; cursor[2] = g; cursor[3] = b;
      break;
    case 8: {
      // Bits 1 to 7 of a go to the 7-bit transparency.
      const uint32_t word = uint32_t(a >> 1) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
      std::memcpy(cursor, &word, 4);
      break;
    }
    default:
      return;
  }
  cursor += 4;
}

inline void PictureEditor::ReadPixel(uint8_t& r, uint8_t& g, uint8_t& b) {
  switch (pixelFormat) {
    case 1: case 3: case 5:
      r = cursor[0]; g = cursor[1]; b = cursor[2];
      break;
    case 2: case 4: case 6:
      r = cursor[1]; g = cursor[2]; b = cursor[3];
      break;
    case 8: {
      uint32_t word;
      std::memcpy(&word, cursor, 4);
      r = uint8_t(word >> 16); g = uint8_t(word >> 8); b = uint8_t(word);
      break;
    }
    default:
      r = g = b = 0;
      return;
  }
  cursor += 4;
}

inline void PictureEditor::NextRow() {
  ++row;
  if (row >= height) {
    cursor = baseAddress;
  } else if (pixelFormat == 8) {
    cursor = reinterpret_cast<unsigned char*>(rowTable[row]);
  } else {
    cursor = baseAddress + ptrdiff_t(row) * rowBytes;
  }
}

inline int32_t PictureEditor::FitInRow(int32_t count) const {
  if (cursor == nullptr || count <= 0 || row >= height) return 0;
  if (pixelFormat == 8 && rowTable == nullptr) return 0;
  const unsigned char* start = pixelFormat == 8 ? reinterpret_cast<unsigned char*>(rowTable[row])
                                                : baseAddress + ptrdiff_t(row) * rowBytes;
  const int32_t left = width - int32_t((cursor - start) / 4);
  return count < left ? count : left;
}

inline void PictureEditor::WriteRowFromARGB(const unsigned char* source, int32_t count,
                                            bool withAlpha) {
  const int32_t n = FitInRow(count);
  unsigned char* out = cursor;
  switch (pixelFormat) {
    case 1: case 3: case 5:
      for (int32_t x = 0; x < n; ++x, source += 4, out += 4) {
        out[0] = source[1]; out[1] = source[2]; out[2] = source[3];
        out[3] = withAlpha ? source[0] : 255;
      }
      break;
    case 2: case 4: case 6:
      // The source's own layout: copied whole, then made opaque.
      std::memcpy(out, source, size_t(n) * 4);
      if (!withAlpha) {
        for (int32_t x = 0; x < n; ++x) out[size_t(x) * 4] = 255;
      }
      out += size_t(n) * 4;
      break;
    case 8:
      for (int32_t x = 0; x < n; ++x, source += 4, out += 4) {
        const uint32_t transparency = withAlpha ? uint32_t(source[0] >> 1) << 24 : 0;
        const uint32_t word = transparency | uint32_t(source[1]) << 16 |
                              uint32_t(source[2]) << 8 | source[3];
        std::memcpy(out, &word, 4);
      }
      break;
    default:
      return;
  }
  cursor = out;
}

inline void PictureEditor::WriteRowFromRGB(const unsigned char* source, int32_t count) {
  const int32_t n = FitInRow(count);
  unsigned char* out = cursor;
  switch (pixelFormat) {
    case 1: case 3: case 5:
      for (int32_t x = 0; x < n; ++x, source += 3, out += 4) {
        out[0] = source[0]; out[1] = source[1]; out[2] = source[2]; out[3] = 255;
      }
      break;
    case 2: case 4: case 6:
      for (int32_t x = 0; x < n; ++x, source += 3, out += 4) {
        out[0] = 255; out[1] = source[0]; out[2] = source[1]; out[3] = source[2];
      }
      break;
    case 8:
      for (int32_t x = 0; x < n; ++x, source += 3, out += 4) {
        const uint32_t word = uint32_t(source[0]) << 16 | uint32_t(source[1]) << 8 | source[2];
        std::memcpy(out, &word, 4);
      }
      break;
    default:
      return;
  }
  cursor = out;
}

inline void PictureEditor::ReadRowToRGB(unsigned char* rgb, int32_t count) {
  const int32_t n = FitInRow(count);
  const unsigned char* in = cursor;
  switch (pixelFormat) {
    case 1: case 3: case 5:
      for (int32_t x = 0; x < n; ++x, in += 4, rgb += 3) {
        rgb[0] = in[0]; rgb[1] = in[1]; rgb[2] = in[2];
      }
      break;
    case 2: case 4: case 6:
      for (int32_t x = 0; x < n; ++x, in += 4, rgb += 3) {
        rgb[0] = in[1]; rgb[1] = in[2]; rgb[2] = in[3];
      }
      break;
    case 8:
      for (int32_t x = 0; x < n; ++x, in += 4, rgb += 3) {
        uint32_t word;
        std::memcpy(&word, in, 4);
        rgb[0] = uint8_t(word >> 16); rgb[1] = uint8_t(word >> 8); rgb[2] = uint8_t(word);
      }
      break;
    default:
      std::memset(rgb, 0, size_t(count > 0 ? count : 0) * 3);
      return;
  }
  if (count > n) std::memset(rgb, 0, size_t(count - n) * 3);
  cursor = const_cast<unsigned char*>(in);
}

inline void PictureEditor::WriteGreyRow(const unsigned char* levels, int32_t step, int32_t count,
                                        bool inverted) {
  const int32_t n = FitInRow(count);
  const unsigned char flip = inverted ? 255 : 0;
  unsigned char* out = cursor;
  switch (pixelFormat) {
    case 1: case 3: case 5:
      for (int32_t x = 0; x < n; ++x, levels += step, out += 4) {
        const unsigned char v = *levels ^ flip;
        out[0] = v; out[1] = v; out[2] = v; out[3] = 255;
      }
      break;
    case 2: case 4: case 6:
      for (int32_t x = 0; x < n; ++x, levels += step, out += 4) {
        const unsigned char v = *levels ^ flip;
        out[0] = 255; out[1] = v; out[2] = v; out[3] = v;
      }
      break;
    case 8:
      for (int32_t x = 0; x < n; ++x, levels += step, out += 4) {
        const uint32_t word = uint32_t(*levels ^ flip) * 0x010101u;
        std::memcpy(out, &word, 4);
      }
      break;
    default:
      return;
  }
  cursor = out;
}
