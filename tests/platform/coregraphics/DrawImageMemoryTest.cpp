// Drawing when the working buffers cannot be had: each case runs in a child process whose
// address space is capped just above what it already uses, so the draw's own allocations fail.
// The draw must return (no exception, no abort) and leave the target as it was.
#include "CoreGraphics.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The process's current virtual size in bytes, from /proc/self/statm (in pages).
size_t VirtualSize() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long pages = 0;
  const int read = std::fscanf(f, "%lu", &pages);
  std::fclose(f);
  return read == 1 ? size_t(pages) * 4096 : 0;
}

CGContextRef Make(size_t width, size_t height) {
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef c = CGBitmapContextCreate(nullptr, width, height, 8, 0, rgb,
                                         kCGImageAlphaPremultipliedFirst);
  CGColorSpaceRelease(rgb);
  return c;
}

// Exits 0 when the draw returned and left the target's first bytes alone, 1 otherwise.
[[noreturn]] void DrawUnderCap(size_t imageWidth, size_t imageHeight, size_t targetWidth,
                               size_t targetHeight) {
  CGContextRef source = Make(imageWidth, imageHeight);
  CGContextRef target = Make(targetWidth, targetHeight);
  if (source == nullptr || target == nullptr) std::_Exit(2);
  std::memset(CGBitmapContextGetData(source), 0xFF, imageWidth * imageHeight * 4);  // opaque white
  auto* t = static_cast<unsigned char*>(CGBitmapContextGetData(target));
  t[0] = 0x80; t[1] = 0x10; t[2] = 0x20; t[3] = 0x30;
  CGImageRef image = CGBitmapContextCreateImage(source);
  if (image == nullptr) std::_Exit(2);
  const size_t used = VirtualSize();
  if (used == 0) std::_Exit(2);
  const rlimit cap{used + (8u << 20), used + (8u << 20)};  // 8 MB to spare
  if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(2);
  CGContextDrawImage(target, CGRectMake(0, 0, CGFloat(targetWidth), CGFloat(targetHeight)),
                     image);
  const bool kept = t[0] == 0x80 && t[1] == 0x10 && t[2] == 0x20 && t[3] == 0x30;
  std::_Exit(kept ? 0 : 1);
}

TEST(DrawImageMemoryTest, DrawsNothingWhenItsBuffersCannotBeHad) {
  // The child is started afresh, so that the sanitizer (if any) lets a failed allocation give
  // null as the real allocator does, instead of ending the process itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string kept = options ? options : "";
  setenv("ASAN_OPTIONS", (kept + (kept.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(),
         1);
  struct Case {
    const char* what;
    size_t imageWidth, imageHeight, targetWidth, targetHeight;
  } cases[] = {
      {"the image's rows", 2048, 2048, 1, 1},
      {"the covered area", 1, 1, 2048, 2048},
      {"the reduction's middle pass", 2, 2048, 2048, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(DrawUnderCap(c.imageWidth, c.imageHeight, c.targetWidth, c.targetHeight),
                ::testing::ExitedWithCode(0), "");
  }
  setenv("ASAN_OPTIONS", kept.c_str(), 1);
  if (options == nullptr) unsetenv("ASAN_OPTIONS");
}

}  // namespace
