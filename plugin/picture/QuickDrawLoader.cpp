#include "plugin/picture/QuickDrawLoader.h"

#include <cstddef>

#include "FileManager.h"

// Every function the plug-in uses, in the order the plug-in first came to need them.
#define QUICKDRAW_FUNCTIONS(X) \
  X(ForeColor)                 \
  X(GetCTable)                 \
  X(NewGWorld)                 \
  X(DisposeGWorld)             \
  X(SetGWorld)                 \
  X(GetGWorld)                 \
  X(GetPixDepth)               \
  X(UnlockPixels)              \
  X(LockPixels)                \
  X(GetGWorldPixMap)           \
  X(GetPixBaseAddr)            \
  X(GetPixRowBytes)            \
  X(GetPortBounds)             \
  X(BackColor)                 \
  X(GetPortBitMapForCopyBits)  \
  X(CopyBits)                  \
  X(DisposeCTable)

namespace {

enum Function : size_t {
#define QUICKDRAW_ENUM(name) k##name,
  QUICKDRAW_FUNCTIONS(QUICKDRAW_ENUM)
#undef QUICKDRAW_ENUM
  kFunctionCount
};

// The pointer type of each function, taken from its declaration (never from its definition:
// naming it in decltype links nothing), and the name it is looked up under.
template <Function F>
struct Signature;
#define QUICKDRAW_SIGNATURE(name)                           \
  template <>                                               \
  struct Signature<k##name> {                               \
    using Pointer = decltype(&::name);                      \
    static constexpr const char* kName = #name;             \
  };
QUICKDRAW_FUNCTIONS(QUICKDRAW_SIGNATURE)
#undef QUICKDRAW_SIGNATURE

// Loaded once, kept until the process ends.
CFBundleRef ApplicationServicesFramework = nullptr;
void* gFunctions[kFunctionCount];

// The function's address, looking it up (and loading the framework) while it is unknown. A
// failed load or lookup is not remembered, so a later call tries again.
void* Resolve(Function which, const char* name) {
  if (gFunctions[which] != nullptr) return gFunctions[which];
  if (ApplicationServicesFramework == nullptr) ApplicationServicesFramework = LoadFrameworkBundle();
  if (ApplicationServicesFramework == nullptr) return nullptr;
  gFunctions[which] = CFBundleGetFunctionPointerForName(ApplicationServicesFramework,
                                                        CFStringMakeConstantString(name));
  return gFunctions[which];
}

template <Function F>
typename Signature<F>::Pointer Loaded() {
  return reinterpret_cast<typename Signature<F>::Pointer>(Resolve(F, Signature<F>::kName));
}

// Calls the function when it can be loaded, else answers the fallback.
template <Function F, typename Result, typename... Args>
Result CallOr(Result fallback, Args... args) {
  const auto function = Loaded<F>();
  return function != nullptr ? function(args...) : fallback;
}

// The same for functions without a result: nothing happens when it cannot be loaded.
template <Function F, typename... Args>
void CallIfLoaded(Args... args) {
  if (const auto function = Loaded<F>()) function(args...);
}

}  // namespace

CFBundleRef LoadFrameworkBundle() {
  FSRef folder;
  if (FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder, &folder) != noErr)
    return nullptr;
  CFURLRef folderURL = CFURLCreateFromFSRef(kCFAllocatorSystemDefault, &folder);
  if (folderURL == nullptr) return nullptr;
  CFBundleRef bundle = nullptr;
  CFURLRef bundleURL = CFURLCreateCopyAppendingPathComponent(
      kCFAllocatorSystemDefault, folderURL, CFSTR("ApplicationServices.framework"), false);
  if (bundleURL != nullptr) {
    bundle = CFBundleCreate(kCFAllocatorSystemDefault, bundleURL);
    if (bundle != nullptr && !CFBundleLoadExecutable(bundle)) {
      CFRelease(bundle);
      bundle = nullptr;
    }
    CFRelease(bundleURL);
  }
  CFRelease(folderURL);
  return bundle;
}

namespace qd {

void ForeColor(long color) { CallIfLoaded<kForeColor>(color); }

void BackColor(long color) { CallIfLoaded<kBackColor>(color); }

CTabHandle GetCTable(short ctID) { return CallOr<kGetCTable>(CTabHandle(nullptr), ctID); }

QDErr NewGWorld(GWorldPtr* world, short depth, const Rect* bounds, CTabHandle table,
                GDHandle device, GWorldFlags flags) {
  return CallOr<kNewGWorld>(QDErr(-1), world, depth, bounds, table, device, flags);
}

void DisposeGWorld(GWorldPtr world) { CallIfLoaded<kDisposeGWorld>(world); }

void GetGWorld(CGrafPtr* port, GDHandle* device) {
  if (const auto function = Loaded<kGetGWorld>()) {
    function(port, device);
    return;
  }
  if (port != nullptr) *port = nullptr;
  if (device != nullptr) *device = nullptr;
}

void SetGWorld(CGrafPtr port, GDHandle device) { CallIfLoaded<kSetGWorld>(port, device); }

PixMapHandle GetGWorldPixMap(GWorldPtr world) {
  return CallOr<kGetGWorldPixMap>(PixMapHandle(nullptr), world);
}

Boolean LockPixels(PixMapHandle pixels) { return CallOr<kLockPixels>(Boolean(false), pixels); }

void UnlockPixels(PixMapHandle pixels) { CallIfLoaded<kUnlockPixels>(pixels); }

Ptr GetPixBaseAddr(PixMapHandle pixels) {
  return CallOr<kGetPixBaseAddr>(Ptr(nullptr), pixels);
}

long GetPixRowBytes(PixMapHandle pixels) { return CallOr<kGetPixRowBytes>(0L, pixels); }

short GetPixDepth(PixMapHandle pixels) { return CallOr<kGetPixDepth>(short(0), pixels); }

Rect* GetPortBounds(CGrafPtr port, Rect* bounds) {
  if (const auto function = Loaded<kGetPortBounds>()) return function(port, bounds);
  if (bounds != nullptr) *bounds = Rect{0, 0, 0, 0};
  return bounds;
}

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) {
  return CallOr<kGetPortBitMapForCopyBits>(static_cast<const BitMap*>(nullptr), port);
}

void CopyBits(const BitMap* source, const BitMap* destination, const Rect* sourceRect,
              const Rect* destinationRect, short mode, RgnHandle mask) {
  CallIfLoaded<kCopyBits>(source, destination, sourceRect, destinationRect, mode, mask);
}

void DisposeCTable(CTabHandle table) { CallIfLoaded<kDisposeCTable>(table); }

}  // namespace qd
