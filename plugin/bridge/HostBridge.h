// The one road from the plug-in to the host: a wrapper per host entry point.
//
// Each wrapper looks its entry point up through gResolver on first need and keeps the answer.
// While the host does not offer the entry point the wrapper calls nothing, yields its empty
// result (null, 0, false) and asks again next time, so callers only ever see a missing
// result and take their own failure path.
#pragma once

#include "abi/HostInterface.h"

// The resolver the host passed to REALPluginMain; null until then.
extern REALResolver gResolver;

// The cached entry points themselves, for the few callers that must know whether the host
// offers one (null when it does not) rather than call it. Named after the entry point.
namespace hostentry {
hostapi::PluginRegisterClass PluginRegisterClass();
hostapi::PluginRegisterClassExtension PluginRegisterClassExtension();
hostapi::PluginRegisterModule PluginRegisterModule();
hostapi::PluginRegisterMethod PluginRegisterMethod();
hostapi::PluginNewInstance PluginNewInstance();
hostapi::pluginObjectType pluginObjectType();
hostapi::REALLockObject REALLockObject();
hostapi::REALUnlockObject REALUnlockObject();
hostapi::REALLockString REALLockString();
hostapi::REALUnlockString REALUnlockString();
hostapi::REALBuildString REALBuildString();
hostapi::REALBuildStringWithEncoding REALBuildStringWithEncoding();
hostapi::REALGetStringEncoding REALGetStringEncoding();
hostapi::REALSetStringEncoding REALSetStringEncoding();
hostapi::REALConvertString REALConvertString();
hostapi::PluginGetStringData PluginGetStringData();
hostapi::PluginDisposeStringData PluginDisposeStringData();
hostapi::StringGetCString StringGetCString();
hostapi::REALLoadGlobalMethod REALLoadGlobalMethod();
hostapi::REALLoadObjectMethod REALLoadObjectMethod();
hostapi::REALGetStringCFString REALGetStringCFString();
hostapi::REALGetPropValueInt REALGetPropValueInt();
hostapi::REALSetPropValueInt REALSetPropValueInt();
hostapi::REALGetPropValueBool REALGetPropValueBool();
hostapi::REALSetPropValueString REALSetPropValueString();
hostapi::RuntimeRaiseException RuntimeRaiseException();
hostapi::REALFSSpecFromFolderItem REALFSSpecFromFolderItem();
hostapi::REALFSRefFromFolderItem REALFSRefFromFolderItem();
hostapi::newPicture newPicture();
hostapi::REALBuildPictureFromBuffer REALBuildPictureFromBuffer();
hostapi::REALLockPictureDescription REALLockPictureDescription();
hostapi::lockPictureDescription lockPictureDescription();
hostapi::unlockPictureDescription unlockPictureDescription();
hostapi::REALPictureClearCache REALPictureClearCache();
hostapi::pluginPictureGraphicsGetter pluginPictureGraphicsGetter();
hostapi::REALGetPictureMask REALGetPictureMask();
hostapi::RuntimeGraphicsDrawPicture RuntimeGraphicsDrawPicture();
hostapi::newMemoryBlock newMemoryBlock();
hostapi::memoryBlockGetPtr memoryBlockGetPtr();
hostapi::memoryBlockGetSize memoryBlockGetSize();
}  // namespace hostentry

// Looked up afresh on every call, never kept: they are asked once, at load.
double REALGetRBVersion();                            // "REALGetRBVersion"; 0.0 when missing
void REALRegisterPluginVersion(int32_t version);      // "RegisterPluginVersion"

// Registration.
void REALRegisterClass(REALclassDefinition* definition);           // "PluginRegisterClass"
void REALRegisterClassExtension(REALclassDefinition* definition);  // "PluginRegisterClassExtension"
void REALRegisterModule(REALmoduleDefinition* definition);         // "PluginRegisterModule"
void REALRegisterMethod(REALmethodDefinition* definition);         // "PluginRegisterMethod"

// Objects.
REALobject REALNewInstance(const char* className);  // "PluginNewInstance"
REALclassRef REALGetClassRef(const char* className);  // "pluginObjectType"
void REALLockObject(REALobject object);
void REALUnlockObject(REALobject object);

// Strings.
void REALLockString(REALstring string);
void REALUnlockString(REALstring string);
REALstring REALBuildString(const void* bytes, int32_t length);
REALstring REALBuildStringWithEncoding(const void* bytes, int32_t length, uint32_t encoding);
uint32_t REALGetStringEncoding(REALstring string);
void REALSetStringEncoding(REALstring string, uint32_t encoding);
REALstring REALConvertString(REALstring string, uint32_t encoding);
// "PluginGetStringData" and "PluginDisposeStringData"; the helpers that fall back to the
// plug-in's own copy when the host lacks them live with the string conversion.
RBBoolean REALPluginGetStringData(REALstring string, uint32_t encoding, REALstringData* out);
void REALPluginDisposeStringData(REALstringData* data);
const char* REALStringGetCString(REALstring string);  // "StringGetCString"
void* REALLoadGlobalMethod(const char* moduleName, const char* declaration);
// The host's global method "LenB( s as string ) as integer", loaded with "REALLoadGlobalMethod"
// (no module) on first need and kept once found; null while the host gives none.
using REALLenBMethod = int32_t (*)(REALstring);
REALLenBMethod REALLoadLenBMethod();
void* REALLoadObjectMethod(REALobject object, const char* declaration);
const __CFString* REALGetStringCFString(REALstring string, RBBoolean stripAmpersands);

// Properties by name, and exceptions.
RBBoolean REALGetPropValueInt32(REALobject object, const char* name, int32_t* value);
RBBoolean REALSetPropValueInt32(REALobject object, const char* name, int32_t value);
RBBoolean REALGetPropValueUInt8(REALobject object, const char* name, RBBoolean* value);
RBBoolean REALSetPropValueString(REALobject object, const char* name, REALstring value);
void REALRaiseException(REALobject exception);  // "RuntimeRaiseException"

// Folderitems.
RBBoolean REALFSSpecFromFolderItem(FSSpec* out, REALfolderItem item);
RBBoolean REALFSRefFromFolderItem(REALfolderItem item, FSRef* out, HFSUniStr255* name);

// Pictures and graphics.
REALpicture REALNewPicture(int32_t width, int32_t height, int32_t depth);  // "newPicture"
REALpicture REALBuildPictureFromBuffer(int32_t width, int32_t height, const void* pixels,
                                       int32_t rowBytes);
// "REALLockPictureDescription": locks the description only if it is of the wanted type.
RBBoolean REALLockPictureDescription(REALpicture picture, REALpictureDescription* out,
                                     int32_t wantedType);
// "lockPictureDescription": locks the description whatever its type.
RBBoolean REALLockPictureDescription(REALpicture picture, REALpictureDescription* out);
void REALUnlockPictureDescription(REALpicture picture);  // "unlockPictureDescription"
void REALPictureClearCache(REALpicture picture);
REALgraphics REALGetPictureGraphics(REALpicture picture);  // "pluginPictureGraphicsGetter"
REALpicture REALGetPictureMask(REALpicture picture, RBBoolean create);
void REALGraphicsDrawPicture(REALgraphics graphics, REALpicture picture, int32_t x, int32_t y,
                             int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                             int32_t sh);  // "RuntimeGraphicsDrawPicture"

// Memoryblocks.
REALmemoryBlock REALNewMemoryBlock(int32_t size);       // "newMemoryBlock"
void* REALMemoryBlockGetPtr(REALmemoryBlock block);     // "memoryBlockGetPtr"
int32_t REALMemoryBlockGetSize(REALmemoryBlock block);  // "memoryBlockGetSize"; 0 when missing

// Each test starts a new host: forgets every cached entry point (and the resolver), so the
// next call looks up afresh.
void ResetHostBridgeForTests();
