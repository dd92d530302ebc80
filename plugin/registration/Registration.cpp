/*
 * Carries the adapted static definitions over to the host, either as the static records themselves
 * or as module records built here. Classes and class extensions go through PrepareForHost, which
 * stamps or rewrites the record in place. The two module functions build a new method table, wrap
 * it with NewModule and finish in RegisterModule. CurrentREALControlVersion has to be set before
 * anything is registered, and gpartname before a module is built, because both are read at that
 * moment.
 */
#include "plugin/registration/Registration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/registration/DefinitionAdaptation.h"
#include "plugin/registration/DefinitionFlags.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/KeptAllocations.h"
#include "plugin/bridge/PluginGlobals.h"

namespace {

// Modules are always described in the newest layout; the word at position 0 then says which
// version the host was told.
constexpr uint32_t kModuleDefinitionVersion = 13;
constexpr int32_t kMaxModuleListBytes = 0x7FFFFFFF;

// Word 0 of the static record is the layout version; version 9 hosts get the older layout
// copied over the record's first 25 words, so that the record they keep is still the static
// one (every function reads its instance-data offset from there). False when the older
// record cannot be made.
bool PrepareForHost(REALclassDefinition* definition) {
  // Versions 10 to 13 share the static record's own layout, so only the version word changes.
  if (CurrentREALControlVersion > 9) {
    definition->version = static_cast<uint32_t>(CurrentREALControlVersion);
    return true;
  }
  // FixClass gives a separate heap record, copied over the static one and then freed. Afterwards
  // the start of the static record follows the older layout, so fields needed in the newer layout
  // must be read or changed before this point.
  REALclassDefinitionV9* old = FixClass(definition);
  if (old == nullptr) return false;
  std::memcpy(definition, old, sizeof(*old));
  std::free(old);
  return true;
}

// The name is copied because callers build it on their stack. The method table is only pointed to,
// so it has to live as long as the module does.
REALmoduleDefinition* NewModule(const char* name, REALmethodDefinition* methods,
                                uint32_t count) {
  auto* module = static_cast<REALmoduleDefinition*>(KeptCalloc(1, sizeof(REALmoduleDefinition)));
  // A null module makes nameCopy null as well, so the single test below covers both failures.
  char* nameCopy = module != nullptr ? KeptStringCopy(name) : nullptr;
  if (nameCopy == nullptr) return nullptr;
  module->version = kModuleDefinitionVersion;
  module->name = nameCopy;
  module->methods = methods;
  module->methodCount = count;
  return module;
}

void RegisterModule(REALmoduleDefinition* module) {
  // Replaces the layout number set by NewModule with the version announced to the host, as the
  // last step before the handover.
  module->version = static_cast<uint32_t>(CurrentREALControlVersion);
  REALRegisterModule(module);
}

// A rewritten declaration handed over to the keeper; null (and nothing kept) on failure.
const char* KeepDeclaration(char* declaration) {
  if (declaration == nullptr) return nullptr;
  // The keeper did not take the string, so it still belongs to this function and is freed here.
  if (!KeepAllocation(declaration)) {
    std::free(declaration);
    return nullptr;
  }
  return declaration;
}

}  // namespace

// The limits are tested from newest to oldest and the first match wins: 2013.03 fails the first
// test and gives 12, while 2012.5 falls through to 10.
int32_t DefinitionVersionFor(double hostVersion) {
  if (hostVersion >= 2013.04) return 13;
  if (hostVersion >= 2013.03) return 12;
  if (hostVersion >= 2013.0) return 11;
  if (hostVersion >= 2012.0) return 10;
  return 9;
}

// The upper limit matters on its own: a host at 3000.0 still gets definition version 13 but
// registers without modules.
bool RegistersAsModules(double hostVersion) {
  return hostVersion >= 2013.0 && hostVersion < 3000.0;
}

void RegisterClassDefinition(REALclassDefinition* definition) {
  // Rounds up to a multiple of 16: 20 + 15 = 35, which masks to 32, while 32 stays 32. This comes
  // before PrepareForHost because that may replace the record's layout.
  definition->dataSize = (definition->dataSize + 15u) & ~15u;
  if (PrepareForHost(definition)) REALRegisterClass(definition);
}

void RegisterClassExtension(REALclassDefinition* definition) {
  if (PrepareForHost(definition)) REALRegisterClassExtension(definition);
}

// Works in two passes over the same entries: the first counts the functions, the second fills a
// table of exactly that size. Both passes test the same two pointers, so next cannot run past
// methodCount.
void RegisterExtensionModule(const REALclassDefinition* definition) {
  const auto entryCount = static_cast<int32_t>(definition->methodCount);
  if (entryCount <= 0 || definition->methods == nullptr) return;
  const REALmethodDefinition* entries = definition->methods;

  char name[100] = {};
  std::snprintf(name, sizeof(name), "%s%s%s", definition->name, gpartname, "ExtensionQOX");

  uint32_t methodCount = 0;
  for (int32_t i = 0; i < entryCount; ++i) {
    // An entry with both a getter and a setter adds two, since a module method has room for one
    // function only.
    methodCount += (entries[i].function != nullptr) + (entries[i].setterFunction != nullptr);
  }
  if (methodCount == 0 ||
      methodCount > kMaxModuleListBytes / sizeof(REALmethodDefinition)) {
    return;
  }
  auto* methods =
      static_cast<REALmethodDefinition*>(KeptCalloc(methodCount, sizeof(REALmethodDefinition)));
  REALmoduleDefinition* module =
      methods != nullptr ? NewModule(name, methods, methodCount) : nullptr;
  if (module == nullptr) return;

  uint32_t next = 0;
  for (int32_t i = 0; i < entryCount; ++i) {
    const REALmethodDefinition& entry = entries[i];
    // The flag goes into a local value, so the static entry keeps its own flags.
    const uint32_t flags = entry.flags | kFlagModuleMethod;
    if (entry.setterFunction != nullptr) {
      // The setter's declaration gets the class parameter first and the assigned value's parameter
      // second, the latter worked into the result of the former.
      const char* declaration = KeepDeclaration(
          AddAssignsParameter(AddClassParameter(entry.declaration, definition->name)));
      // Leaving here means the host never sees a partly filled table.
      if (declaration == nullptr) return;
      methods[next++] = {entry.setterFunction, nullptr, declaration, flags,
                         entry.attributeCount, entry.attributes};
    }
    if (entry.function != nullptr) {
      const char* declaration =
          KeepDeclaration(AddClassParameter(entry.declaration, definition->name));
      if (declaration == nullptr) return;
      methods[next++] = {entry.function, nullptr, declaration, flags, entry.attributeCount,
                         entry.attributes};
    }
  }
  RegisterModule(module);
}

void RegisterGlobalMethods(REALmethodDefinition* methods, uint32_t count) {
  // The host receives the address of the table entry itself, not of a copy.
  for (uint32_t i = 0; i < count; ++i) REALRegisterMethod(&methods[i]);
}

bool RegisterGlobalsModule(const REALmethodDefinition* methods, uint32_t count) {
  char name[100] = {};
  std::snprintf(name, sizeof(name), "%s%s", gpartname, "GlobalsQOX");
  auto* list = static_cast<REALmethodDefinition*>(KeptCalloc(count, sizeof(REALmethodDefinition)));
  REALmoduleDefinition* module = list != nullptr ? NewModule(name, list, count) : nullptr;
  if (module == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Copies the entry before adding the module flag, so the caller's table stays as it was; the
    // declaration and attributes are still shared with it.
    list[i] = methods[i];
    list[i].flags |= kFlagModuleMethod;
  }
  RegisterModule(module);
  return true;
}
