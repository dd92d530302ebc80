// Everything the plug-in registered, kept as received: raw record words, flag words, counts,
// declarations (copied, so they outlive the plug-in), instance sizes and the call order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/dispatch/Declaration.h"

namespace host {

struct PropertyInfo {
  std::vector<uint32_t> words;  // the record as received: 10 or 12 words
  std::string group;            // empty when none
  std::string name;
  std::string type;
  uint32_t flags = 0;
  void* getter = nullptr;
  void* setter = nullptr;
  uint32_t param = 0;           // byte offset of the field for host access
  bool hostReads() const;       // getter is all ones: the host reads the field itself
  bool hostWrites() const;
  // Bytes of the field the host reads or writes itself: 4 for Integer, Int32, UInt32 and
  // Color, 1 for Boolean, 0 for a type the host leaves to the plug-in's accessors.
  size_t fieldSize() const;
  // The field lies wholly inside instance data of dataSize bytes.
  bool fieldFits(uint32_t dataSize) const;
};

struct MethodInfo {
  std::vector<uint32_t> words;  // 4 or 6 words
  void* function = nullptr;
  void* setter = nullptr;
  std::string declaration;
  uint32_t flags = 0;
  uint32_t attributeCount = 0;
  void* attributes = nullptr;
  Declaration parsed;
};

struct ClassInfo {
  const void* record = nullptr;
  std::vector<uint32_t> words;  // 25 or 29 words as received (before the host writes word 4)
  uint32_t version = 0;
  bool extension = false;       // registered through PluginRegisterClassExtension
  std::string name;
  std::string superName;
  uint32_t dataSize = 0;
  uint32_t instanceDataOffset = 0;  // what the host wrote into word 4 (0 for extensions)
  void* constructor = nullptr;
  void* destructor = nullptr;
  std::vector<PropertyInfo> properties;
  std::vector<MethodInfo> methods;
  uint32_t eventCount = 0;
  uint32_t constantCount = 0;
  uint32_t classFlags = 0;
  std::vector<PropertyInfo> sharedProperties;
  std::vector<MethodInfo> sharedMethods;

  const PropertyInfo* FindProperty(const std::string& name) const;
};

struct ModuleInfo {
  const void* record = nullptr;
  std::vector<uint32_t> words;  // 24 words
  uint32_t version = 0;
  std::string name;
  std::vector<MethodInfo> methods;
};

// One registration call, in the order received.
struct RegistrationCall {
  std::string entryPoint;
  std::string name;  // class, module or method name; empty when the record was refused
};

struct Registration {
  std::optional<int32_t> pluginVersion;  // "RegisterPluginVersion"
  // Deques: instances keep pointers to their class.
  std::deque<ClassInfo> classes;
  std::deque<ClassInfo> extensions;
  std::deque<ModuleInfo> modules;
  std::deque<MethodInfo> globals;        // "PluginRegisterMethod"
  std::vector<RegistrationCall> calls;

  const ClassInfo* FindClass(const std::string& name) const;
  const ModuleInfo* FindModule(const std::string& name) const;
};

}  // namespace host
