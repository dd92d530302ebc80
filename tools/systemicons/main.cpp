// systemicongen: draws the system icons and writes them, as icon families, into a C++ source
// file that the platform library is built with.
//   systemicongen OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <iostream>

#include "RunLengthPlanes.h"
#include "SystemIconArt.h"

namespace {

// Writes the highest byte first, as icon families store numbers: 264 becomes 00 00 01 08.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// The length counts the element's own 8-byte header: the 16-pixel mask has 256 bytes of payload
// and is written as 264.
void PutElement(std::vector<uint8_t>* family, const char* type, const std::vector<uint8_t>& payload) {
  for (int i = 0; i < 4; ++i) family->push_back(uint8_t(type[i]));
  Put32(family, uint32_t(payload.size() + 8));
  family->insert(family->end(), payload.begin(), payload.end());
}

// Each size as a run-length coded colour member and its 8-bit mask.
std::vector<uint8_t> Family(const systemicons::IconDesign& design) {
  struct Size {
    int side;
    const char* colour;
    const char* mask;
    // Number of zero bytes put before the colour data; the 128-pixel it32 member has four of them,
    // the smaller ones none.
    size_t prefix;
  };
  const Size sizes[] = {{16, "is32", "s8mk", 0}, {32, "il32", "l8mk", 0},
                        {48, "ih32", "h8mk", 0}, {128, "it32", "t8mk", 4}};
  std::vector<uint8_t> family;
  Put32(&family, 0x69636E73);  // 'icns'
  // Holds the place of the total length, which is known only once all members are in.
  Put32(&family, 0);
  for (const Size& s : sizes) {
    const systemicons::Art art = design.draw(s.side);
    const size_t count = size_t(s.side) * size_t(s.side);
    std::vector<uint8_t> colour(s.prefix, 0), mask(count);
    // Planes 1 to 3 are red, green and blue, packed one after the other into the same member.
    // Plane 0, alpha, goes uncompressed into the mask below.
    for (int plane = 1; plane <= 3; ++plane) {
      iconservices::PackRunLengthPlane(art.argb.data(), count, plane, &colour);
    }
    for (size_t i = 0; i < count; ++i) mask[i] = art.argb[i * 4];
    PutElement(&family, s.colour, colour);
    PutElement(&family, s.mask, mask);
  }
  const uint32_t total = uint32_t(family.size());
  // Fills in the place kept at bytes 4 to 7. The total includes the family's own 8-byte header.
  for (int i = 0; i < 4; ++i) family[4 + i] = uint8_t(total >> (24 - 8 * i));
  return family;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: systemicongen OUTPUT.cpp\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Written by systemicongen when the project is built.\n"
         "#include \"SystemIconData.h\"\n\nnamespace iconrefs {\nnamespace {\n";
  const auto& designs = systemicons::Designs();
  for (size_t i = 0; i < designs.size(); ++i) {
    const std::vector<uint8_t> family = Family(designs[i]);
    out << "const uint8_t kFamily" << i << "[" << family.size() << "] = {";
    for (size_t j = 0; j < family.size(); ++j) {
      // Starts a new row every 24 bytes; the comma after the last value is allowed in an
      // initializer.
      out << (j % 24 == 0 ? "\n" : "") << unsigned(family[j]) << ",";
    }
    out << "};\n";
  }
  out << "}  // namespace\n\nconst SystemIconData kSystemIconData[] = {\n";
  for (size_t i = 0; i < designs.size(); ++i) {
    // The type becomes a number with its first character highest, so TEXT is written as
    // 0x54455854u. Going through uint8_t keeps a character above 127 from being sign-extended to
    // more than two digits.
    const char* t = designs[i].type;
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X%02X%02X%02Xu", unsigned(uint8_t(t[0])),
                  unsigned(uint8_t(t[1])), unsigned(uint8_t(t[2])), unsigned(uint8_t(t[3])));
    out << "    {" << code << ", kFamily" << i << ", sizeof kFamily" << i << "},\n";
  }
  out << "};\nconst size_t kSystemIconCount = " << designs.size() << ";\n\n}  // namespace iconrefs\n";
  // Closing flushes what is still buffered, so the test after it catches a failed open, a failed
  // write and a full disk alike.
  out.close();
  if (!out) {
    std::cerr << "systemicongen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
