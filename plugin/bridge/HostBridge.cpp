/*
 * Gives the plug-in ordinary functions for the host's services, each of which finds its host
 * function by name through gResolver and forwards its arguments. Most go through hostentry
 * functions that cache the pointer in a static slot, while the two version calls look it up
 * directly. If the host lacks the function or no resolver is set, a wrapper does nothing or
 * returns null or zero. REALPluginMain therefore has to set gResolver before it uses the others.
 * The slots share a generation number, which lets one increment invalidate them together.
 */
#include "plugin/bridge/HostBridge.h"

// Null until the plug-in's entry function stores the host's resolver, and again after
// ResetHostBridgeForTests.
REALResolver gResolver = nullptr;

namespace {

// Bumped to make every cached pointer stale at once; a slot remembers the generation it was
// filled in.
unsigned gBridgeGeneration = 1;

// Slot and generation belong to the caller and are updated by reference. Only a found pointer is
// kept: a null result is looked up again on the next call, so a function that becomes available
// later is still found.
template <typename Fn>
Fn CachedLookUp(const char* name, Fn& slot, unsigned& slotGeneration) {
  // A new slot has generation 0 while the global starts at 1, so the first call takes this branch
  // too.
  if (slotGeneration != gBridgeGeneration) {
    slot = nullptr;
    slotGeneration = gBridgeGeneration;
  }
  // Without a resolver the slot stays null and the caller gets its fallback.
  if (slot == nullptr && gResolver != nullptr) {
    slot = reinterpret_cast<Fn>(gResolver(name));
  }
  return slot;
}

// Leaves no pointer behind; suits the version calls that REALPluginMain makes once at startup.
template <typename Fn>
Fn UncachedLookUp(const char* name) {
  return gResolver != nullptr ? reinterpret_cast<Fn>(gResolver(name)) : nullptr;
}

}  // namespace

// One cached slot per entry point. The slots are zero-initialised statics, so they need no
// guard and are ready before REALPluginMain runs.
#define HOST_ENTRY_POINT(name)                                  \
  hostapi::name hostentry::name() {                             \
    static hostapi::name slot;                                  \
    static unsigned slotGeneration;                             \
    return CachedLookUp(#name, slot, slotGeneration);           \
  }

// The name is both the function pointer type in hostapi and the exact string given to the
// resolver, so spelling and case matter: REALLockPictureDescription and lockPictureDescription are
// two different entry points.
HOST_ENTRY_POINT(PluginRegisterClass)
HOST_ENTRY_POINT(PluginRegisterClassExtension)
HOST_ENTRY_POINT(PluginRegisterModule)
HOST_ENTRY_POINT(PluginRegisterMethod)
HOST_ENTRY_POINT(PluginNewInstance)
HOST_ENTRY_POINT(pluginObjectType)
HOST_ENTRY_POINT(REALLockObject)
HOST_ENTRY_POINT(REALUnlockObject)
HOST_ENTRY_POINT(REALLockString)
HOST_ENTRY_POINT(REALUnlockString)
HOST_ENTRY_POINT(REALBuildString)
HOST_ENTRY_POINT(REALBuildStringWithEncoding)
HOST_ENTRY_POINT(REALGetStringEncoding)
HOST_ENTRY_POINT(REALSetStringEncoding)
HOST_ENTRY_POINT(REALConvertString)
HOST_ENTRY_POINT(PluginGetStringData)
HOST_ENTRY_POINT(PluginDisposeStringData)
HOST_ENTRY_POINT(StringGetCString)
HOST_ENTRY_POINT(REALLoadGlobalMethod)
HOST_ENTRY_POINT(REALLoadObjectMethod)
HOST_ENTRY_POINT(REALGetStringCFString)
HOST_ENTRY_POINT(REALGetPropValueInt)
HOST_ENTRY_POINT(REALSetPropValueInt)
HOST_ENTRY_POINT(REALGetPropValueBool)
HOST_ENTRY_POINT(REALSetPropValueString)
HOST_ENTRY_POINT(RuntimeRaiseException)
HOST_ENTRY_POINT(REALFSSpecFromFolderItem)
HOST_ENTRY_POINT(REALFSRefFromFolderItem)
HOST_ENTRY_POINT(newPicture)
HOST_ENTRY_POINT(REALBuildPictureFromBuffer)
HOST_ENTRY_POINT(REALLockPictureDescription)
HOST_ENTRY_POINT(lockPictureDescription)
HOST_ENTRY_POINT(unlockPictureDescription)
HOST_ENTRY_POINT(REALPictureClearCache)
HOST_ENTRY_POINT(pluginPictureGraphicsGetter)
HOST_ENTRY_POINT(REALGetPictureMask)
HOST_ENTRY_POINT(RuntimeGraphicsDrawPicture)
HOST_ENTRY_POINT(newMemoryBlock)
HOST_ENTRY_POINT(memoryBlockGetPtr)
HOST_ENTRY_POINT(memoryBlockGetSize)

#undef HOST_ENTRY_POINT

// Calls the entry point when the host offers it, else yields `empty`.
#define CALL_OR(empty, name, ...)                        \
  do {                                                   \
    if (auto fn = hostentry::name()) return fn(__VA_ARGS__); \
    return empty;                                        \
  } while (false)

// The same for entry points without a result.
#define CALL_IF(name, ...)                               \
  do {                                                   \
    if (auto fn = hostentry::name()) fn(__VA_ARGS__);    \
  } while (false)

double REALGetRBVersion() {
  // A host without this function counts as version 0.0, which the startup code then passes on to
  // its version decisions.
  auto fn = UncachedLookUp<hostapi::REALGetRBVersion>("REALGetRBVersion");
  return fn != nullptr ? fn() : 0.0;
}

void REALRegisterPluginVersion(int32_t version) {
  if (auto fn = UncachedLookUp<hostapi::RegisterPluginVersion>("RegisterPluginVersion")) {
    fn(version);
  }
}

// The registration wrappers return nothing, so a host that lacks the entry point is not reported
// to the caller.
void REALRegisterClass(REALclassDefinition* definition) {
  CALL_IF(PluginRegisterClass, definition);
}
void REALRegisterClassExtension(REALclassDefinition* definition) {
  CALL_IF(PluginRegisterClassExtension, definition);
}
void REALRegisterModule(REALmoduleDefinition* definition) {
  CALL_IF(PluginRegisterModule, definition);
}
void REALRegisterMethod(REALmethodDefinition* definition) {
  CALL_IF(PluginRegisterMethod, definition);
}

// Null when the host does not offer the function, so callers have to check before using the
// object. The same holds for the other wrappers here that return a pointer.
REALobject REALNewInstance(const char* className) {
  CALL_OR(nullptr, PluginNewInstance, className);
}
REALclassRef REALGetClassRef(const char* className) {
  CALL_OR(nullptr, pluginObjectType, className);
}
void REALLockObject(REALobject object) { CALL_IF(REALLockObject, object); }
void REALUnlockObject(REALobject object) { CALL_IF(REALUnlockObject, object); }

void REALLockString(REALstring string) { CALL_IF(REALLockString, string); }
void REALUnlockString(REALstring string) { CALL_IF(REALUnlockString, string); }
REALstring REALBuildString(const void* bytes, int32_t length) {
  CALL_OR(nullptr, REALBuildString, bytes, length);
}
REALstring REALBuildStringWithEncoding(const void* bytes, int32_t length, uint32_t encoding) {
  CALL_OR(nullptr, REALBuildStringWithEncoding, bytes, length, encoding);
}
// Yields 0 when the host cannot be asked, which the caller cannot tell from an encoding whose
// value is 0.
uint32_t REALGetStringEncoding(REALstring string) {
  CALL_OR(0u, REALGetStringEncoding, string);
}
void REALSetStringEncoding(REALstring string, uint32_t encoding) {
  CALL_IF(REALSetStringEncoding, string, encoding);
}
REALstring REALConvertString(REALstring string, uint32_t encoding) {
  CALL_OR(nullptr, REALConvertString, string, encoding);
}
// When the host lacks the function the result is 0 and out is not written, so its fields may be
// read only after a nonzero result.
RBBoolean REALPluginGetStringData(REALstring string, uint32_t encoding, REALstringData* out) {
  CALL_OR(RBBoolean{0}, PluginGetStringData, string, encoding, out);
}
void REALPluginDisposeStringData(REALstringData* data) {
  CALL_IF(PluginDisposeStringData, data);
}
const char* REALStringGetCString(REALstring string) {
  CALL_OR(nullptr, StringGetCString, string);
}
void* REALLoadGlobalMethod(const char* moduleName, const char* declaration) {
  CALL_OR(nullptr, REALLoadGlobalMethod, moduleName, declaration);
}

// Gets a method of the host's language by its declaration rather than an entry point by name, and
// so keeps its own slot with the same generation scheme as CachedLookUp.
REALLenBMethod REALLoadLenBMethod() {
  static REALLenBMethod method;
  static unsigned methodGeneration;
  // Without this test a method found through an earlier resolver would still be returned after a
  // reset.
  if (methodGeneration != gBridgeGeneration) {
    method = nullptr;
    methodGeneration = gBridgeGeneration;
  }
  // A failed load is not remembered; the next call tries again. The caller must be ready for null.
  if (method == nullptr) {
    method = reinterpret_cast<REALLenBMethod>(
        REALLoadGlobalMethod(nullptr, "LenB( s as string ) as integer"));
  }
  return method;
}
void* REALLoadObjectMethod(REALobject object, const char* declaration) {
  CALL_OR(nullptr, REALLoadObjectMethod, object, declaration);
}
const __CFString* REALGetStringCFString(REALstring string, RBBoolean stripAmpersands) {
  CALL_OR(nullptr, REALGetStringCFString, string, stripAmpersands);
}

// The property wrappers are named by the width of the value, the host's functions by its kind:
// Int32 goes to the Int entry points and UInt8 to the Bool one.
RBBoolean REALGetPropValueInt32(REALobject object, const char* name, int32_t* value) {
  CALL_OR(RBBoolean{0}, REALGetPropValueInt, object, name, value);
}
RBBoolean REALSetPropValueInt32(REALobject object, const char* name, int32_t value) {
  CALL_OR(RBBoolean{0}, REALSetPropValueInt, object, name, value);
}
RBBoolean REALGetPropValueUInt8(REALobject object, const char* name, RBBoolean* value) {
  CALL_OR(RBBoolean{0}, REALGetPropValueBool, object, name, value);
}
RBBoolean REALSetPropValueString(REALobject object, const char* name, REALstring value) {
  CALL_OR(RBBoolean{0}, REALSetPropValueString, object, name, value);
}
// Returns normally when the host lacks the function, so code after a call has to cope with going
// on.
void REALRaiseException(REALobject exception) { CALL_IF(RuntimeRaiseException, exception); }

// The host takes the output first here but the item first in the FSRef call below; each wrapper
// keeps its host function's order.
RBBoolean REALFSSpecFromFolderItem(FSSpec* out, REALfolderItem item) {
  CALL_OR(RBBoolean{0}, REALFSSpecFromFolderItem, out, item);
}
RBBoolean REALFSRefFromFolderItem(REALfolderItem item, FSRef* out, HFSUniStr255* name) {
  CALL_OR(RBBoolean{0}, REALFSRefFromFolderItem, item, out, name);
}

REALpicture REALNewPicture(int32_t width, int32_t height, int32_t depth) {
  CALL_OR(nullptr, newPicture, width, height, depth);
}
REALpicture REALBuildPictureFromBuffer(int32_t width, int32_t height, const void* pixels,
                                       int32_t rowBytes) {
  CALL_OR(nullptr, REALBuildPictureFromBuffer, width, height, pixels, rowBytes);
}
// The overload with wantedType and the one without use different host functions, and each needs
// its own to be present: neither falls back on the other.
RBBoolean REALLockPictureDescription(REALpicture picture, REALpictureDescription* out,
                                     int32_t wantedType) {
  CALL_OR(RBBoolean{0}, REALLockPictureDescription, picture, out, wantedType);
}
RBBoolean REALLockPictureDescription(REALpicture picture, REALpictureDescription* out) {
  CALL_OR(RBBoolean{0}, lockPictureDescription, picture, out);
}
// The single unlock call for both ways of locking a description.
void REALUnlockPictureDescription(REALpicture picture) {
  CALL_IF(unlockPictureDescription, picture);
}
void REALPictureClearCache(REALpicture picture) { CALL_IF(REALPictureClearCache, picture); }
REALgraphics REALGetPictureGraphics(REALpicture picture) {
  CALL_OR(nullptr, pluginPictureGraphicsGetter, picture);
}
REALpicture REALGetPictureMask(REALpicture picture, RBBoolean create) {
  CALL_OR(nullptr, REALGetPictureMask, picture, create);
}
// Passes the target rectangle (x, y, w, h) before the source one (sx, sy, sw, sh); all eight are
// plain integers, so swapped arguments would compile unnoticed.
void REALGraphicsDrawPicture(REALgraphics graphics, REALpicture picture, int32_t x, int32_t y,
                             int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                             int32_t sh) {
  CALL_IF(RuntimeGraphicsDrawPicture, graphics, picture, x, y, w, h, sx, sy, sw, sh);
}

REALmemoryBlock REALNewMemoryBlock(int32_t size) { CALL_OR(nullptr, newMemoryBlock, size); }
void* REALMemoryBlockGetPtr(REALmemoryBlock block) {
  CALL_OR(nullptr, memoryBlockGetPtr, block);
}
// A missing host function gives 0, the same as a block of size 0.
int32_t REALMemoryBlockGetSize(REALmemoryBlock block) {
  CALL_OR(int32_t{0}, memoryBlockGetSize, block);
}

// Both steps are needed: clearing the resolver alone would leave filled slots in use. After the
// first reset the generation is 2, so a slot filled at 1 is emptied on its next use and stays null
// until a new resolver is set.
void ResetHostBridgeForTests() {
  gResolver = nullptr;
  ++gBridgeGeneration;
}
