// The math functions that our code and the codecs linked into us (libpng, OpenJPEG) call,
// defined here so that a run maps no libm: every shared library costs the loader about 0.1 ms of
// a 2 ms run. Each is meant to give libm's result bit for bit (the tests hold them to it on
// 60,000 values). The rounding functions are exact in plain arithmetic, sqrt and lrintf are the
// x87 instructions libm's own use, and pow hands every case but the powers of two the JPEG 2000
// decoder asks for to libm, loaded on the first call that needs it. Hidden: they bind our own
// callers only, never another library's.
// Built with -fno-builtin, so that the compiler does not turn a body back into a call of itself.
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define ICON_LIBM_FUNCTION extern "C" __attribute__((visibility("hidden")))

namespace {

constexpr double kTwoTo52 = 4503599627370496.0;  // from here on every double is an integer
constexpr double kTwoTo63 = 9223372036854775808.0;

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double FromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

bool IsNan(double x) { return x != x; }

// x toward zero, as an integer-valued double; |x| < 2^52.
double Truncated(double x) { return double(int64_t(x)); }

// The integer t (|t| < 2^52) with the sign of x, so that a zero result keeps x's sign.
double WithSignOf(double t, double x) {
  return FromBits((Bits(t) & ~(uint64_t(1) << 63)) | (Bits(x) & (uint64_t(1) << 63)));
}

using PowFunction = double (*)(double, double);

PowFunction LibmPow() {
  static const PowFunction pow = [] {
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    void* found = libm ? dlsym(libm, "pow") : nullptr;
    if (found == nullptr) {
      // libm comes with the C library itself: a system without it cannot run us at all.
      std::fprintf(stderr, "cannot load pow from libm.so.6: %s\n", dlerror());
      std::abort();
    }
    return reinterpret_cast<PowFunction>(found);
  }();
  return pow;
}

}  // namespace

ICON_LIBM_FUNCTION double floor(double x) {
  if (!(x < kTwoTo52 && x > -kTwoTo52)) return x;  // an integer already, infinite or NaN
  double t = Truncated(x);
  if (t > x) t -= 1;
  return WithSignOf(t, x);
}

ICON_LIBM_FUNCTION double ceil(double x) {
  if (!(x < kTwoTo52 && x > -kTwoTo52)) return x;
  double t = Truncated(x);
  if (t < x) t += 1;
  return WithSignOf(t, x);
}

// Exact: a float's floor is a float.
ICON_LIBM_FUNCTION float floorf(float x) { return float(floor(x)); }

ICON_LIBM_FUNCTION double fmax(double x, double y) { return x >= y || IsNan(y) ? x : y; }

ICON_LIBM_FUNCTION double fmin(double x, double y) { return x <= y || IsNan(y) ? x : y; }

// Halfway cases away from zero; out of range (and NaN) gives the x87's integer indefinite, as
// libm's does.
ICON_LIBM_FUNCTION long long llround(double x) {
  if (!(x < kTwoTo63 && x >= -kTwoTo63)) return INT64_MIN;
  if (!(x < kTwoTo52 && x > -kTwoTo52)) return int64_t(x);
  const double t = Truncated(x);
  const double rest = x - t;  // exact below 2^52
  if (rest >= 0.5) return int64_t(t) + 1;
  if (rest <= -0.5) return int64_t(t) - 1;
  return int64_t(t);
}

// The C library has these two as well, but the compiler driver names libm first.
ICON_LIBM_FUNCTION double modf(double x, double* whole) {
  if (!(x < kTwoTo52 && x > -kTwoTo52)) {
    *whole = x;
    return IsNan(x) ? x : WithSignOf(0.0, x);  // infinities and large doubles are all whole
  }
  *whole = WithSignOf(Truncated(x), x);
  return WithSignOf(x - *whole, x);
}

ICON_LIBM_FUNCTION double frexp(double x, int* exponent) {
  *exponent = 0;
  if (x == 0 || IsNan(x) || x - x != 0) return x;  // zeros, NaN and infinities as they are
  int bias = 0;
  if ((Bits(x) >> 52 & 0x7ff) == 0) {  // subnormal: scaled into the normal range first
    x *= 18014398509481984.0;          // 2^54
    bias = -54;
  }
  const uint64_t bits = Bits(x);
  *exponent = int(bits >> 52 & 0x7ff) - 1022 + bias;
  return FromBits((bits & ~(uint64_t(0x7ff) << 52)) | (uint64_t(1022) << 52));
}

#if defined(__i386__)
// In the current rounding direction; out of range gives the integer indefinite.
ICON_LIBM_FUNCTION long lrintf(float x) {
  long result;
  __asm__("fistpl %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

// Correctly rounded: the root is taken at double precision (the x87's precision control set to
// 53 bits for the instruction), as libm's is, not rounded twice through extended precision.
ICON_LIBM_FUNCTION double sqrt(double x) {
  if (x < 0) {
    errno = EDOM;
    return FromBits(0x7ff8000000000000u);
  }
  uint16_t control, doublePrecision;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  doublePrecision = uint16_t((control & ~0x0300) | 0x0200);
  double root;
  __asm__ volatile("fldcw %2\n\tfsqrt\n\tfldcw %3" : "=t"(root) : "0"(x), "m"(doublePrecision),
                   "m"(control));
  return root;
}
#endif

ICON_LIBM_FUNCTION double pow(double x, double y) {
  // 2^n for whole n of the normal range: the exponent field alone.
  if (x == 2.0 && y >= -1022 && y <= 1023 && Truncated(y) == y) {
    return FromBits(uint64_t(int64_t(y) + 1023) << 52);
  }
  return LibmPow()(x, y);
}
