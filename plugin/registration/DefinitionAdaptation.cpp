/*
 * Translates definition records and declaration strings into forms another host version accepts.
 * Flag words are changed in place, while a class record and its lists are copied into narrower
 * layouts. FixClass copies flag words as it finds them, so FixConsoleFlags has to run first if the
 * older record is to carry translated flags. Declaration rewriting is a separate path, where
 * AddClassParameter makes a string that AddAssignsParameter can take over and free. Converted
 * lists come from KeptCalloc, whereas the class record and the strings belong to the caller.
 */
#include "plugin/registration/DefinitionAdaptation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/registration/DefinitionFlags.h"
#include "plugin/bridge/KeptAllocations.h"
#include "plugin/bridge/PluginGlobals.h"

namespace {

constexpr double kFirstHostWithConsoleBits = 2010.029;
constexpr uint32_t kTableOnlyFlags =
    kFlagConsoleWhereKnown | kFlagConsoleAltWhereKnown | kFlagNoConsole;

// Counts cross as unsigned words; a list with a count that is not positive is empty.
bool HasEntries(const void* list, uint32_t count) {
  // The signed reading matters: a count of 0xFFFFFFFF becomes -1 and counts as empty instead of
  // sending the loops far past the list.
  return list != nullptr && static_cast<int32_t>(count) > 0;
}

void FixMethodFlags(REALmethodDefinition* list, uint32_t count) {
  if (!HasEntries(list, count)) return;
  for (uint32_t i = 0; i < count; ++i) list[i].flags = FixFlagWord(list[i].flags, rbversion_rbversion);
}

void FixPropertyFlags(REALproperty* list, uint32_t count) {
  if (!HasEntries(list, count)) return;
  for (uint32_t i = 0; i < count; ++i) list[i].flags = FixFlagWord(list[i].flags, rbversion_rbversion);
}

// A method list in the older 16-byte layout. False when the allocation fails.
bool FixMethods(const REALmethodDefinition* list, uint32_t count, REALmethodDefinitionV9** out) {
  *out = nullptr;
  if (list == nullptr || count == 0) return true;
  auto* converted =
      static_cast<REALmethodDefinitionV9*>(KeptCalloc(count, sizeof(REALmethodDefinitionV9)));
  if (converted == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // The setter goes into the second word; whatever the newer entry holds after its flags is
    // dropped.
    converted[i] = {list[i].function, list[i].setterFunction, list[i].declaration, list[i].flags};
  }
  *out = converted;
  return true;
}

// A list of `fromWords`-word entries cut down to their first `toWords` words. With
// `linkBack`, each source entry's second word then points at its converted entry.
bool FixWordEntries(void* list, uint32_t count, size_t fromWords, size_t toWords, bool linkBack,
                    void** out) {
  *out = nullptr;
  if (list == nullptr || count == 0) return true;
  auto* converted = static_cast<uint32_t*>(KeptCalloc(count, toWords * sizeof(uint32_t)));
  if (converted == nullptr) return false;
  auto* source = static_cast<uint32_t*>(list);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t* from = source + i * fromWords;
    uint32_t* to = converted + i * toWords;
    std::memcpy(to, from, toWords * sizeof(uint32_t));
    // Written after the memcpy, so the converted entry keeps the original second word and just the
    // source table is changed. The cast to one 32-bit word assumes pointers of that size.
    if (linkBack) from[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(to));
  }
  *out = converted;
  return true;
}

bool FixPropertyList(const REALproperty* list, uint32_t count, REALpropertyV9** out) {
  *out = FixProperties(list, count);
  // FixProperties answers null both for an empty list and for a failed allocation, so the inputs
  // are checked again to tell the two apart.
  return *out != nullptr || list == nullptr || count == 0;
}

// The rewrites work in a 1000-byte buffer: the first `prefixLength` characters of `text`, then
// a tail written with room for 999 - prefixLength bytes, cut off where it does not fit.
constexpr size_t kRewriteBufferSize = 1000;

// Copies the prefix and returns the room left for the tail; 0 when the prefix alone fills the
// buffer, which then holds as much of `text` as fits.
size_t StartRewrite(char (&buffer)[kRewriteBufferSize], const char* text, size_t prefixLength) {
  // At 999 characters or more there is no space for a tail. Just 999 bytes are copied, and the
  // last byte stays the terminator because callers zero the buffer first.
  if (prefixLength >= kRewriteBufferSize - 1) {
    std::memcpy(buffer, text, kRewriteBufferSize - 1);
    return 0;
  }
  std::memcpy(buffer, text, prefixLength);
  // The room includes snprintf's terminator: a prefix of 4 characters leaves 995, so at most 994
  // characters of tail.
  return kRewriteBufferSize - 1 - prefixLength;
}

}  // namespace

// With 0x40000 set, a host at 2010.029 or later gets 0x4 and an older one gets 0. A plain 0x4
// passes through on both. The result holds no table-only bits, so applying the rule twice changes
// nothing further.
uint32_t FixFlagWord(uint32_t flags, double hostVersion) {
  if ((flags & (kFlagConsoleWhereKnown | kFlagConsoleAltWhereKnown)) != 0 &&
      hostVersion >= kFirstHostWithConsoleBits) {
    if (flags & kFlagConsoleWhereKnown) flags |= kFlagConsole;
    if (flags & kFlagConsoleAltWhereKnown) flags |= kFlagConsoleAlt;
  }
  return flags & ~kTableOnlyFlags;
}

void FixConsoleFlags(REALclassDefinition* definition) {
  definition->classFlags = FixFlagWord(definition->classFlags, rbversion_rbversion);
  FixMethodFlags(definition->methods, definition->methodCount);
  FixMethodFlags(definition->sharedMethods, definition->sharedMethodCount);
  FixPropertyFlags(definition->properties, definition->propertyCount);
  FixPropertyFlags(definition->sharedProperties, definition->sharedPropertyCount);
}

// Each entry is cut to the size of the older struct by copying its leading bytes, which works as
// long as the older layout is an exact prefix of the newer one.
REALpropertyV9* FixProperties(const REALproperty* list, uint32_t count) {
  if (list == nullptr || count == 0) return nullptr;
  auto* converted = static_cast<REALpropertyV9*>(KeptCalloc(count, sizeof(REALpropertyV9)));
  if (converted == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) std::memcpy(&converted[i], &list[i], sizeof(REALpropertyV9));
  return converted;
}

REALclassDefinitionV9* FixClass(REALclassDefinition* definition) {
  auto* old = static_cast<REALclassDefinitionV9*>(std::calloc(1, sizeof(REALclassDefinitionV9)));
  if (old == nullptr) return nullptr;
  const REALclassDefinition& d = *definition;
  // The version is the older layout's own constant, not the one in the source record, since it has
  // to describe the layout being sent.
  old->version = static_cast<uint32_t>(CurrentREALControlVersion);
  old->name = d.name;
  old->superName = d.superName;
  old->dataSize = d.dataSize;
  old->instanceDataOffset = d.instanceDataOffset;
  old->constructor = d.constructor;
  old->destructor = d.destructor;
  old->propertyCount = d.propertyCount;
  old->methodCount = d.methodCount;
  old->eventCount = d.eventCount;
  std::memcpy(old->reserved13, d.reserved13, sizeof(old->reserved13));
  old->constantCount = d.constantCount;
  old->classFlags = d.classFlags;
  old->sharedPropertyCount = d.sharedPropertyCount;
  old->sharedMethodCount = d.sharedMethodCount;
  // The chain stops at the first failed allocation. Events shrink from 4 words to 2 and constants
  // from 5 to 3; events alone are linked back, so this call writes into the source event table.
  const bool converted =
      FixPropertyList(d.properties, d.propertyCount, &old->properties) &&
      FixMethods(d.methods, d.methodCount, &old->methods) &&
      FixWordEntries(d.events, d.eventCount, 4, 2, true, &old->events) &&
      FixWordEntries(d.constants, d.constantCount, 5, 3, false, &old->constants) &&
      FixPropertyList(d.sharedProperties, d.sharedPropertyCount, &old->sharedProperties) &&
      FixMethods(d.sharedMethods, d.sharedMethodCount, &old->sharedMethods);
  if (!converted) {
    // The lists made so far stay kept until unload; no record goes to the host.
    std::free(old);
    return nullptr;
  }
  return old;
}

char* AddClassParameter(const char* declaration, const char* className) {
  if (declaration == nullptr) declaration = "";
  // Finds the end of the method name, whichever of blank, bracket or end of string comes first.
  // That character selects one of the three rewrites below.
  const size_t at = std::strcspn(declaration, " (");
  if (declaration[at] == ' ') {
    char buffer[kRewriteBufferSize] = {};
    if (size_t room = StartRewrite(buffer, declaration, at)) {
      // "Data as string" with class IconFamilyQOX becomes "Data(extends ref as IconFamilyQOX) as
      // string".
      std::snprintf(buffer + at, room, "(extends ref as %s)%s", className, declaration + at);
    }
    return strdup(buffer);
  }
  if (declaration[at] == '(') {
    char buffer[kRewriteBufferSize] = {};
    if (size_t room = StartRewrite(buffer, declaration, at)) {
      // The + 1 skips the original bracket, as the inserted text brings its own: "Icon(width as
      // integer) as picture" becomes "Icon(extends ref as IconFamilyQOX, width as integer) as
      // picture".
      std::snprintf(buffer + at, room, "(extends ref as %s, %s", className, declaration + at + 1);
    }
    return strdup(buffer);
  }
  char buffer[kRewriteBufferSize] = {};
  std::snprintf(buffer, sizeof(buffer), "%s(extends ref as %s)", declaration, className);
  return strdup(buffer);
}

char* AddAssignsParameter(char* declaration) {
  char* result = nullptr;
  if (declaration != nullptr && declaration[0] != '\0') {
    char buffer[kRewriteBufferSize] = {};
    if (const char* close = std::strchr(declaration, ')')) {
      const size_t at = static_cast<size_t>(close - declaration);
      if (size_t room = StartRewrite(buffer, declaration, at)) {
        // The return type turns into the type of the new parameter: "Data(extends ref as
        // IconFamilyQOX) as string" becomes "Data(extends ref as IconFamilyQOX, assigns value as
        // string)".
        std::snprintf(buffer + at, room, ", assigns value%s)", close + 1);
      }
      result = strdup(buffer);
    } else if (const char* blank = std::strchr(declaration, ' ')) {
      const size_t at = static_cast<size_t>(blank - declaration);
      if (size_t room = StartRewrite(buffer, declaration, at)) {
        std::snprintf(buffer + at, room, "(assigns value%s)", blank);
      }
      result = strdup(buffer);
    }
  }
  // Freed last because the rewrites still read from it, and on every path, including those that
  // answer null. The caller must not use the argument afterwards.
  std::free(declaration);
  return result;
}
