/*
 * Walks the elements of an 'icns' family without reading past its bounds. The constructor checks
 * the family header and sets the end; Next then checks each element's length before stepping over
 * it. The first error stays in the status, so callers must read it after the loop to tell a
 * damaged family from a finished one.
 */
#include "FamilyFormat.h"

#include "IconServices.h"

namespace iconservices {

FamilyWalker::FamilyWalker(const uint8_t* bytes, size_t size) : bytes_(bytes) {
  if (size == 0) return;
  if (bytes == nullptr || size < kElementHeaderSize ||
      ReadBigEndian32(bytes) != kIconFamilyType) {
    status_ = paramErr;
    return;
  }
  const uint32_t total = ReadBigEndian32(bytes + 4);
  if (total < kElementHeaderSize || total > size) {
    status_ = paramErr;
    return;
  }
  end_ = total;
  position_ = kElementHeaderSize;
}

bool FamilyWalker::Next(FamilyElement* element) {
  if (status_ != noErr || position_ >= end_) return false;
  const size_t remaining = end_ - position_;
  if (remaining < kElementHeaderSize) {
    status_ = paramErr;
    return false;
  }
  const uint8_t* header = bytes_ + position_;
  const uint32_t length = ReadBigEndian32(header + 4);
  // A length of at least 8 also guarantees that every step moves forward.
  if (length < kElementHeaderSize || length > remaining) {
    status_ = paramErr;
    return false;
  }
  *element = FamilyElement{ReadBigEndian32(header), position_, length};
  position_ += length;
  return true;
}

OSErr FindFamilyElement(const uint8_t* bytes, size_t size, OSType type, FamilyElement* found) {
  FamilyWalker walker(bytes, size);
  bool have = false;
  FamilyElement element;
  // Goes on after a match, so damage behind it still gives paramErr.
  while (walker.Next(&element)) {
    if (!have && element.type == type) {
      *found = element;
      have = true;
    }
  }
  if (walker.status() != noErr) return walker.status();
  return have ? noErr : noIconDataAvailableErr;
}

}  // namespace iconservices
