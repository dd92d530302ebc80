#include "IcuLibrary.h"

#include <cstdio>
#include <mutex>

#include "../lazyload/LazyLibrary.h"

// The library's names carry its version (ucnv_open is ucnv_open_72): the headers' macros give
// the very names it exports.
#define ICU_SYMBOL_NAME(function) ICU_SYMBOL_TEXT(function)
#define ICU_SYMBOL_TEXT(function) #function

namespace platform::cf {

using lazyload::Resolve;

const IcuFunctions* Icu() {
  static IcuFunctions functions;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = lazyload::OpenBuildLibrary(ICON_ICU_SONAME, ICON_ICU_LIBRARY);
    if (library == nullptr) {
      std::fprintf(stderr, "platform: cannot load the Unicode library (%s): no text conversion\n",
                   dlerror());
      return;
    }
    IcuFunctions found;
#define ICU_RESOLVE(field, function) Resolve(library, ICU_SYMBOL_NAME(function), &found.field)
    if (!ICU_RESOLVE(open, ucnv_open) || !ICU_RESOLVE(close, ucnv_close) ||
        !ICU_RESOLVE(setToUCallBack, ucnv_setToUCallBack) ||
        !ICU_RESOLVE(setFromUCallBack, ucnv_setFromUCallBack) ||
        !ICU_RESOLVE(toUChars, ucnv_toUChars) || !ICU_RESOLVE(fromUChars, ucnv_fromUChars) ||
        !ICU_RESOLVE(nfd, unorm2_getNFDInstance) || !ICU_RESOLVE(nfkd, unorm2_getNFKDInstance) ||
        !ICU_RESOLVE(nfc, unorm2_getNFCInstance) || !ICU_RESOLVE(nfkc, unorm2_getNFKCInstance) ||
        !ICU_RESOLVE(normalize, unorm2_normalize) ||
        !ICU_RESOLVE(toUStop, UCNV_TO_U_CALLBACK_STOP) ||
        !ICU_RESOLVE(fromUStop, UCNV_FROM_U_CALLBACK_STOP)) {
      std::fprintf(stderr, "platform: %s lacks a function it should have: %s\n",
                   ICON_ICU_LIBRARY, dlerror());
      dlclose(library);
      return;
    }
#undef ICU_RESOLVE
    functions = found;  // the library stays for the life of the process
    loaded = true;
  });
  return loaded ? &functions : nullptr;
}

}  // namespace platform::cf
