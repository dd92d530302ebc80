// Numbers as the platform's stored formats keep them: big-endian, most significant byte first.
// One set for every format the stand-in reads and writes (icon families, sidecars, resource
// forks, the clipboard file); the callers check that the bytes are there.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::fileio {

inline uint16_t ReadBigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t ReadBigEndian24(const uint8_t* p) {
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}
inline uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void WriteBigEndian16(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value >> 8);
  p[1] = uint8_t(value);
}
inline void WriteBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

inline void AppendBigEndian16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(uint8_t(value >> 8));
  out->push_back(uint8_t(value));
}
inline void AppendBigEndian24(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 16; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}
inline void AppendBigEndian32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

}  // namespace platform::fileio
