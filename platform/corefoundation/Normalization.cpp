/*
 * Turns UTF-16 text into one of the four Unicode normalisation forms with the ICU functions that
 * Icu() loads. The form selects a normalizer, a first pass measures the result and a second one
 * writes it. The output string is assigned only after everything has succeeded, so a failure
 * leaves it as it was and it may be the same string as the input.
 */
#include "Normalization.h"

#include "IcuLibrary.h"

#include <climits>

namespace platform::cf {
namespace {

const UNormalizer2* Normalizer(const IcuFunctions& icu, CFStringNormalizationForm form,
                              UErrorCode* status) {
  switch (form) {
    case kCFStringNormalizationFormD: return icu.nfd(status);
    case kCFStringNormalizationFormKD: return icu.nfkd(status);
    case kCFStringNormalizationFormC: return icu.nfc(status);
    case kCFStringNormalizationFormKC: return icu.nfkc(status);
  }
  // Reached for a value outside the four forms; status still says success then, so the caller has
  // to test the pointer as well.
  return nullptr;
}

}  // namespace

bool NormalizeText(const std::u16string& units, CFStringNormalizationForm form,
                   std::u16string& out) {
  const IcuFunctions* icu = Icu();
  if (icu == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* normalizer = Normalizer(*icu, form, &status);
  // The bound of 67108863 units keeps the length within int32_t, with room for the text to grow 32
  // times.
  if (normalizer == nullptr || U_FAILURE(status) || units.size() > INT32_MAX / 32) return false;
  const UChar* source = reinterpret_cast<const UChar*>(units.data());
  int32_t sourceLength = static_cast<int32_t>(units.size());
  // With no buffer this only measures, so an overflow error is the expected outcome and not a
  // failure.
  int32_t needed = icu->normalize(normalizer, source, sourceLength, nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  std::u16string normalized(size_t(needed) + 1, u'\0');
  // ICU functions return at once when handed a failing status, so the overflow from measuring must
  // be cleared before the real pass.
  status = U_ZERO_ERROR;
  int32_t written = icu->normalize(normalizer, source, sourceLength,
                                  reinterpret_cast<UChar*>(&normalized[0]),
                                  static_cast<int32_t>(normalized.size()), &status);
  if (U_FAILURE(status) || written < 0 || written > needed) return false;
  normalized.resize(size_t(written));
  out = std::move(normalized);
  return true;
}

}  // namespace platform::cf
