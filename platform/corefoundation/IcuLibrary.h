// The Unicode library, loaded the first time a string needs converting or normalising rather
// than linked: most runs convert nothing, and mapping it costs every process start.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unorm2.h>

namespace platform::cf {

struct IcuFunctions {
  decltype(&ucnv_open) open;
  decltype(&ucnv_close) close;
  decltype(&ucnv_setToUCallBack) setToUCallBack;
  decltype(&ucnv_setFromUCallBack) setFromUCallBack;
  decltype(&ucnv_toUChars) toUChars;
  decltype(&ucnv_fromUChars) fromUChars;
  decltype(&unorm2_getNFDInstance) nfd;
  decltype(&unorm2_getNFKDInstance) nfkd;
  decltype(&unorm2_getNFCInstance) nfc;
  decltype(&unorm2_getNFKCInstance) nfkc;
  decltype(&unorm2_normalize) normalize;
  // The library's own callbacks that stop at the first unconvertible unit.
  UConverterToUCallback toUStop;
  UConverterFromUCallback fromUStop;
};

// Null when the library cannot be loaded (said once on standard error): nothing converts.
const IcuFunctions* Icu();

}  // namespace platform::cf
