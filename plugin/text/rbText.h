// rbText: a host string's text as bytes in a chosen encoding, made on the stack around one
// string. It holds what it obtained from the host (a locked source string, converted strings,
// string data records, own copies) and releases all of it when destroyed.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// Zero-filled and shared: an empty view points here and reads as an empty text.
extern const uint16_t EmptyBufferUInt16[4];

class rbText {
 public:
  enum { kViewCount = 7, kMacRomanView = 1 };

  struct View {
    int32_t length;          // -1: not made yet
    const char* bytes;       // EmptyBufferUInt16 while empty
    REALstring converted;    // a converted copy of the source, or null
    char* own;               // an own NUL-terminated copy, or null
    REALstringData data;
    bool dataHeld;
  };

  explicit rbText(REALstring string);
  ~rbText();
  rbText(const rbText&) = delete;
  rbText& operator=(const rbText&) = delete;

  // Makes view 1, the text as MacRoman, NUL-terminated; an empty view when it cannot be had.
  void ConvertMacRoman();

  const View& view(int index) const { return views_[index]; }
  bool failed() const { return failed_; }
  bool plainASCII() const { return plainASCII_; }
  REALstring source() const { return source_; }

 private:
  void HoldSource(REALstring string);
  void ReleaseView(View& view);
  void Terminate(View& view);

  REALstring source_ = nullptr;  // locked while held
  View views_[kViewCount];
  bool plainASCII_ = false;
  bool failed_ = false;
};
