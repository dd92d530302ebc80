// The binary contract between the plug-in and its host: the records the plug-in hands over at
// registration, the picture description and string data the host fills, and the C signature of
// every host entry point the plug-in looks up by name. Both the plug-in and the host stand-in
// compile against this one header, so that a mismatch is a compile error, not a crash.
//
// Every field is one 32-bit word on the i386 target; the static_asserts pin the layouts.
#pragma once

#include <cstddef>
#include <cstdint>

// Opaque host handles. The empty structs give implicit conversion from every special kind of
// object to REALobject, as the host treats them all as reference-counted objects.
struct REALobjectStruct {};
struct REALpictureStruct : REALobjectStruct {};
struct REALfolderItemStruct : REALobjectStruct {};
struct REALgraphicsStruct : REALobjectStruct {};
struct REALmemoryBlockStruct : REALobjectStruct {};
struct REALstringStruct {};
struct REALclassRefStruct {};

using REALobject = REALobjectStruct*;
using REALpicture = REALpictureStruct*;
using REALfolderItem = REALfolderItemStruct*;
using REALgraphics = REALgraphicsStruct*;
using REALmemoryBlock = REALmemoryBlockStruct*;
using REALstring = REALstringStruct*;
using REALclassRef = REALclassRefStruct*;

// Host booleans cross the interface as one byte.
using RBBoolean = unsigned char;
// Host colours: red in bits 16-23, green 8-15, blue 0-7.
using RBColor = uint32_t;

extern "C" {

// Method record: function, setter, declaration, flags, attribute count and list. 6 words.
struct REALmethodDefinition {
  void* function;
  void* setterFunction;
  const char* declaration;
  uint32_t flags;
  uint32_t attributeCount;
  void* attributes;
};

// Method record of the definition-version-9 layout: the first four words of the newer one.
struct REALmethodDefinitionV9 {
  void* function;
  void* setterFunction;
  const char* declaration;
  uint32_t flags;
};

// Property record. A getter and setter of kPropertyAccessByHost tell the host to read and
// write the field at `param` bytes into the instance data itself. 12 words.
struct REALproperty {
  const char* group;
  const char* name;
  const char* type;
  uint32_t flags;
  void* getter;
  void* setter;
  uint32_t param;
  uint32_t reserved[5];
};

// Property record of the definition-version-9 layout: the first ten words. 40 bytes.
struct REALpropertyV9 {
  const char* group;
  const char* name;
  const char* type;
  uint32_t flags;
  void* getter;
  void* setter;
  uint32_t param;
  uint32_t reserved[3];
};

// Class record of definition version 10 and later. 29 words.
struct REALclassDefinition {
  uint32_t version;                   // 0
  const char* name;                   // 1
  const char* superName;              // 2
  uint32_t dataSize;                  // 3
  uint32_t instanceDataOffset;        // 4: written by the host at registration
  void* constructor;                  // 5
  void* destructor;                   // 6
  REALproperty* properties;           // 7
  uint32_t propertyCount;             // 8
  REALmethodDefinition* methods;      // 9
  uint32_t methodCount;               // 10
  void* events;                       // 11: 16-byte entries
  uint32_t eventCount;                // 12
  uint32_t reserved13[3];             // 13-15
  uint32_t reserved16[2];             // 16-17
  void* constants;                    // 18: 20-byte entries
  uint32_t constantCount;             // 19
  uint32_t classFlags;                // 20
  REALproperty* sharedProperties;     // 21
  uint32_t sharedPropertyCount;       // 22
  REALmethodDefinition* sharedMethods;  // 23
  uint32_t sharedMethodCount;         // 24
  uint32_t reserved25[4];             // 25-28
};

// Class record of definition version 9, as the oldest hosts read it. 25 words.
struct REALclassDefinitionV9 {
  uint32_t version;
  const char* name;
  const char* superName;
  uint32_t dataSize;
  uint32_t instanceDataOffset;
  void* constructor;
  void* destructor;
  REALpropertyV9* properties;
  uint32_t propertyCount;
  REALmethodDefinitionV9* methods;
  uint32_t methodCount;
  void* events;                       // 8-byte entries
  uint32_t eventCount;
  uint32_t reserved13[3];
  uint32_t reserved16[2];
  void* constants;                    // 12-byte entries
  uint32_t constantCount;
  uint32_t classFlags;
  REALpropertyV9* sharedProperties;
  uint32_t sharedPropertyCount;
  REALmethodDefinitionV9* sharedMethods;
  uint32_t sharedMethodCount;
};

// Module record: the plug-in sets words 0 to 3; the rest stays zero. 96 bytes.
struct REALmoduleDefinition {
  uint32_t version;
  const char* name;
  REALmethodDefinition* methods;
  uint32_t methodCount;
  uint32_t reserved[20];
};

// Filled by the host when a picture's pixel storage is locked: type, storage, width, height.
struct REALpictureDescription {
  int32_t type;       // 4 QuickDraw world, 8 bitmap context, 10 console image record
  void* storage;
  int32_t width;
  int32_t height;
  uint32_t reserved[4];
};

// A string's bytes in a wanted encoding; five words, of which the first three are used.
struct REALstringData {
  const void* data;
  int32_t length;
  uint32_t encoding;
  uint32_t reserved[2];
};

}  // extern "C"

static_assert(sizeof(void*) == 4, "the host records are laid out for a 32-bit target");
static_assert(sizeof(REALmethodDefinition) == 24, "method record");
static_assert(sizeof(REALmethodDefinitionV9) == 16, "version 9 method record");
static_assert(sizeof(REALproperty) == 48, "property record");
static_assert(sizeof(REALpropertyV9) == 40, "version 9 property record");
static_assert(sizeof(REALclassDefinition) == 29 * 4, "class record");
static_assert(sizeof(REALclassDefinitionV9) == 25 * 4, "version 9 class record");
static_assert(sizeof(REALmoduleDefinition) == 96, "module record");
static_assert(offsetof(REALclassDefinition, classFlags) == 20 * 4, "class flags at word 20");
static_assert(sizeof(REALstringData) == 20, "string data record");

// Getter and setter value telling the host to access a property's field itself.
inline void* const kPropertyAccessByHost = reinterpret_cast<void*>(~uintptr_t{0});

// Picture description types.
enum : int32_t {
  kPictureDescriptionQuickDraw = 4,
  kPictureDescriptionBitmapContext = 8,
  kPictureDescriptionConsole = 10,
};

// The resolver handed to REALPluginMain.
using REALResolver = void* (*)(const char* entryPointName);

// Platform types that cross the host interface; defined by the platform headers.
struct FSSpec;
struct FSRef;
struct HFSUniStr255;
struct __CFString;

// Signatures of the host entry points, named after the entry point they are looked up under.
namespace hostapi {
extern "C" {
using REALGetRBVersion = double (*)();
using RegisterPluginVersion = void (*)(int32_t definitionVersion);
using PluginRegisterClass = void (*)(REALclassDefinition*);
using PluginRegisterClassExtension = void (*)(REALclassDefinition*);
using PluginRegisterModule = void (*)(REALmoduleDefinition*);
using PluginRegisterMethod = void (*)(REALmethodDefinition*);
using PluginNewInstance = REALobject (*)(const char* className);
using pluginObjectType = REALclassRef (*)(const char* className);
using REALLockObject = void (*)(REALobject);
using REALUnlockObject = void (*)(REALobject);

using REALLockString = void (*)(REALstring);
using REALUnlockString = void (*)(REALstring);
using REALBuildString = REALstring (*)(const void* bytes, int32_t length);
using REALBuildStringWithEncoding = REALstring (*)(const void* bytes, int32_t length,
                                                   uint32_t encoding);
using REALGetStringEncoding = uint32_t (*)(REALstring);
using REALSetStringEncoding = void (*)(REALstring, uint32_t encoding);
using REALConvertString = REALstring (*)(REALstring, uint32_t encoding);
using PluginGetStringData = RBBoolean (*)(REALstring, uint32_t encoding, REALstringData* out);
using PluginDisposeStringData = void (*)(REALstringData*);
using StringGetCString = const char* (*)(REALstring);
using REALLoadGlobalMethod = void* (*)(const char* moduleName, const char* declaration);
using REALLoadObjectMethod = void* (*)(REALobject, const char* declaration);
using REALGetStringCFString = const __CFString* (*)(REALstring, RBBoolean stripAmpersands);

using REALGetPropValueInt = RBBoolean (*)(REALobject, const char* name, int32_t* value);
using REALSetPropValueInt = RBBoolean (*)(REALobject, const char* name, int32_t value);
using REALGetPropValueBool = RBBoolean (*)(REALobject, const char* name, RBBoolean* value);
using REALSetPropValueString = RBBoolean (*)(REALobject, const char* name, REALstring value);
using RuntimeRaiseException = void (*)(REALobject exception);

using REALFSSpecFromFolderItem = RBBoolean (*)(FSSpec* out, REALfolderItem);
using REALFSRefFromFolderItem = RBBoolean (*)(REALfolderItem, FSRef* out, HFSUniStr255* name);

using newPicture = REALpicture (*)(int32_t width, int32_t height, int32_t depth);
using REALBuildPictureFromBuffer = REALpicture (*)(int32_t width, int32_t height,
                                                   const void* pixels, int32_t rowBytes);
using REALLockPictureDescription = RBBoolean (*)(REALpicture, REALpictureDescription* out,
                                                 int32_t wantedType);
using lockPictureDescription = RBBoolean (*)(REALpicture, REALpictureDescription* out);
using unlockPictureDescription = void (*)(REALpicture);
using REALPictureClearCache = void (*)(REALpicture);
using pluginPictureGraphicsGetter = REALgraphics (*)(REALpicture);
using REALGetPictureMask = REALpicture (*)(REALpicture, RBBoolean create);
using RuntimeGraphicsDrawPicture = void (*)(REALgraphics, REALpicture, int32_t x, int32_t y,
                                            int32_t w, int32_t h, int32_t sx, int32_t sy,
                                            int32_t sw, int32_t sh);
// The function behind the graphics method "DrawPicture(Image as Picture, x as Integer, ...)".
using GraphicsDrawPictureMethod = void (*)(REALgraphics, REALpicture, int32_t x, int32_t y,
                                           int32_t w, int32_t h, int32_t sx, int32_t sy,
                                           int32_t sw, int32_t sh);

using newMemoryBlock = REALmemoryBlock (*)(int32_t size);
using memoryBlockGetPtr = void* (*)(REALmemoryBlock);
using memoryBlockGetSize = int32_t (*)(REALmemoryBlock);
}  // extern "C"

// The exact declaration under which "REALLoadObjectMethod" gives a graphics object's
// GraphicsDrawPictureMethod.
inline constexpr char kDrawPictureDeclaration[] =
    "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, "
    "sx as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)";
}  // namespace hostapi

// The one exported symbol of the plug-in.
extern "C" void REALPluginMain(REALResolver resolver);
