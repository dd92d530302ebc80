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
