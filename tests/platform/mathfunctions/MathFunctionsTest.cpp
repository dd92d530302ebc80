// Our math functions (platform/mathfunctions) against libm's own, bit for bit, on the values
// where rounding code goes wrong (halves, signed zeros, the edges of the integer range,
// subnormals, infinities, NaN) and on random doubles of every exponent.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Ours: the test program links the same objects as our libraries, so its calls bind to them.
// Read through volatile pointers so that the compiler calls them rather than folding.
double (*volatile ourFloor)(double) = &::floor;
double (*volatile ourCeil)(double) = &::ceil;
float (*volatile ourFloorf)(float) = &::floorf;
double (*volatile ourFmax)(double, double) = &::fmax;
double (*volatile ourFmin)(double, double) = &::fmin;
long long (*volatile ourLlround)(double) = &::llround;
long (*volatile ourLrintf)(float) = &::lrintf;
double (*volatile ourSqrt)(double) = &::sqrt;
double (*volatile ourModf)(double, double*) = &::modf;
double (*volatile ourFrexp)(double, int*) = &::frexp;
double (*volatile ourPow)(double, double) = &::pow;

template <typename F>
F Libm(const char* name) {
  static void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  void* found = libm ? dlsym(libm, name) : nullptr;
  EXPECT_NE(found, nullptr) << name;
  return reinterpret_cast<F>(found);
}

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Equal bits, or both NaN (libm is free in the payload it gives).
bool Same(double ours, double theirs) {
  return Bits(ours) == Bits(theirs) || (std::isnan(ours) && std::isnan(theirs));
}

::testing::AssertionResult Same(double ours, double theirs, double x) {
  if (Same(ours, theirs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "for " << std::hexfloat << x << ": ours " << ours
                                       << ", libm's " << theirs;
}

std::vector<double> Arguments() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0, 0.5, 1.0, 1.5, 2.5, 0.49999999999999994, 0.5000000000000001,
                                4503599627370495.5, 4503599627370496.0, 4503599627370497.0,
                                2251799813685247.5, 9223372036854775808.0, 9223372036854774784.0,
                                1e300, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), 4.9e-310, inf,
                                std::numeric_limits<double>::quiet_NaN(), 2147483647.5,
                                2147483648.0, 8388607.5, 16777217.0, 1e-7, 0.7, 123456.789};
  const size_t named = values.size();
  for (size_t i = 0; i < named; ++i) values.push_back(-values[i]);
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    values.push_back(x);                                             // every exponent
    values.push_back(double(int64_t(random() % 2000001) - 1000000) / 8);  // halves and quarters
    values.push_back(std::ldexp(double(random() >> 11), -int(random() % 60)));
  }
  return values;
}

TEST(MathFunctionsTest, GiveLibmsResultsBitForBit) {
  const auto floorOf = Libm<double (*)(double)>("floor");
  const auto ceilOf = Libm<double (*)(double)>("ceil");
  const auto floorfOf = Libm<float (*)(float)>("floorf");
  const auto fmaxOf = Libm<double (*)(double, double)>("fmax");
  const auto fminOf = Libm<double (*)(double, double)>("fmin");
  const auto llroundOf = Libm<long long (*)(double)>("llround");
  const auto lrintfOf = Libm<long (*)(float)>("lrintf");
  const auto sqrtOf = Libm<double (*)(double)>("sqrt");
  const auto modfOf = Libm<double (*)(double, double*)>("modf");
  const auto frexpOf = Libm<double (*)(double, int*)>("frexp");
  ASSERT_TRUE(floorOf && ceilOf && floorfOf && fmaxOf && fminOf && llroundOf && lrintfOf &&
              sqrtOf && modfOf && frexpOf);
  const std::vector<double> values = Arguments();
  int failures = 0;  // the first few are enough to see a fault
  for (size_t i = 0; i < values.size() && failures < 10; ++i) {
    const double x = values[i], y = values[(i * 7 + 3) % values.size()];
    const float f = float(x);
    double ourWhole = 0, theirWhole = 0;
    int ourExponent = 0, theirExponent = 0;
    const double ourFraction = ourModf(x, &ourWhole), theirFraction = modfOf(x, &theirWhole);
    const double ourMantissa = ourFrexp(x, &ourExponent);
    const double theirMantissa = frexpOf(x, &theirExponent);
    const struct {
      const char* what;
      double ours, theirs;
    } checks[] = {
        {"floor", ourFloor(x), floorOf(x)},
        {"ceil", ourCeil(x), ceilOf(x)},
        {"floorf", ourFloorf(f), floorfOf(f)},
        {"fmax with the next value", ourFmax(x, y), fmaxOf(x, y)},
        {"fmin with the next value", ourFmin(x, y), fminOf(x, y)},
        {"sqrt", ourSqrt(x), sqrtOf(x)},
        {"llround", double(ourLlround(x)), double(llroundOf(x))},
        {"lrintf", double(ourLrintf(f)), double(lrintfOf(f))},
        {"modf's fraction", ourFraction, theirFraction},
        {"modf's whole", ourWhole, theirWhole},
        {"frexp", ourMantissa, theirMantissa},
        {"frexp's exponent", double(ourExponent), double(theirExponent)},
    };
    for (const auto& check : checks) {
      if (!Same(check.ours, check.theirs)) {
        ++failures;
        ADD_FAILURE() << check.what << " (next value " << std::hexfloat << y << "): "
                      << Same(check.ours, check.theirs, x).message();
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(MathFunctionsTest, PowGivesLibmsResults) {
  const auto powOf = Libm<double (*)(double, double)>("pow");
  ASSERT_TRUE(powOf);
  // The powers of two answered without libm, past both ends of the normal range.
  for (int n = -1100; n <= 1100; ++n) {
    EXPECT_TRUE(Same(ourPow(2.0, n), powOf(2.0, n), n));
  }
  const double cases[][2] = {{2.0, 0.5}, {2.0, -0.0}, {2.0, 1e-300}, {2.0, NAN}, {-2.0, 3.0},
                             {10.0, -5.0}, {0.45455, 2.2}, {1.0, INFINITY}, {0.0, -1.0}};
  for (const auto& c : cases) EXPECT_TRUE(Same(ourPow(c[0], c[1]), powOf(c[0], c[1]), c[1]));
}

}  // namespace
