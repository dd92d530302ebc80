/*
 * Creates objects of classes the plug-in registered and gives access to their data. Each object is
 * one block: the handle header, optional padding, then the instance data at the offset from the
 * class record. Property access by name finds the property in that record and then goes through
 * ReadPropertyField or WritePropertyField, which check access and bounds. The record's constructor
 * and destructor are plug-in code called with the object's handle.
 */
#include "host/objects/Instance.h"

#include <cstring>

#include "host/Host.h"
#include "host/HostContext.h"
#include "host/dispatch/Declaration.h"

namespace host {
namespace {

// Bytes between the handle header and the instance data: never zero, so that a plug-in that
// reads its data at the wrong offset sees garbage rather than plausible zeros.
constexpr unsigned char kPaddingByte = 0xDB;

}  // namespace

// The block covers everything up to the data plus the data itself: an offset of 32 and 12 data
// bytes make 44. The record is kept by pointer, so it must outlive the instance.
Instance::Instance(const ClassInfo* info)
    : Object(ObjectKind::PluginInstance, info->name, info->instanceDataOffset + info->dataSize),
      info_(info) {
  // Without a gap after the header there is nothing to pad, and the unsigned subtraction below
  // would wrap for a smaller offset.
  if (info->instanceDataOffset > kHandleHeaderSize) {
    std::memset(block() + kHandleHeaderSize, kPaddingByte,
                info->instanceDataOffset - kHandleHeaderSize);
  }
}

bool Instance::IsA(const std::string& className) const {
  const Host* host = Host::Current();
  const ClassInfo* info = info_;
  // Walks up the superclasses; the depth limit ends the walk if the records form a cycle.
  for (int depth = 0; info != nullptr && depth < 32; ++depth) {
    if (SameName(info->name, className)) return true;
    if (info->superName.empty() || host == nullptr) break;
    // The superclass name is compared before its record is looked up, so a superclass that is not
    // registered, such as a built-in one, still matches.
    if (SameName(info->superName, className)) return true;
    info = host->registration().FindClass(info->superName);
  }
  return false;
}

bool Instance::GetInt(const std::string& name, int32_t* out) {
  const PropertyInfo* property = info_->FindProperty(name);
  uint32_t word = 0;
  // Only 4-byte fields count as integers here; a 1-byte field is reached through GetBool.
  if (property == nullptr || property->fieldSize() != 4) return false;
  if (!ReadPropertyField(*this, *property, &word)) return false;
  *out = static_cast<int32_t>(word);
  return true;
}

bool Instance::SetInt(const std::string& name, int32_t value) {
  const PropertyInfo* property = info_->FindProperty(name);
  if (property == nullptr || property->fieldSize() != 4) return false;
  return WritePropertyField(*this, *property, static_cast<uint32_t>(value));
}

bool Instance::GetBool(const std::string& name, RBBoolean* out) {
  const PropertyInfo* property = info_->FindProperty(name);
  uint32_t word = 0;
  if (property == nullptr || property->fieldSize() != 1) return false;
  if (!ReadPropertyField(*this, *property, &word)) return false;
  *out = static_cast<RBBoolean>(word);
  return true;
}

void* Instance::LoadMethod(const std::string& declaration) {
  std::string wanted = NormalizeDeclaration(declaration);
  for (const MethodInfo& method : info_->methods) {
    // Both declarations are normalized before comparing, and entries without a function are passed
    // over.
    if (method.function && NormalizeDeclaration(method.declaration) == wanted) {
      return method.function;
    }
  }
  return nullptr;
}

void Instance::OnLastRelease() {
  Host* host = Host::Current();
  // The destructor lies in the plug-in's code, so it may be called only while the plug-in is
  // loaded.
  if (info_->destructor == nullptr || host == nullptr || !host->pluginLoaded()) return;
  reinterpret_cast<void (*)(REALobject)>(info_->destructor)(handle());
}

Instance* NewInstance(const std::string& className) {
  Host* host = Host::Current();
  if (host == nullptr) return nullptr;
  const ClassInfo* info = host->registration().FindClass(className);
  if (info == nullptr) return nullptr;
  Instance* instance = new Instance(info);
  // Runs after the object is complete, since the plug-in receives its handle and may use it at
  // once.
  if (info->constructor) {
    reinterpret_cast<void (*)(REALobject)>(info->constructor)(instance->handle());
  }
  return instance;
}

bool ReadPropertyField(const Instance& instance, const PropertyInfo& property, uint32_t* word) {
  size_t size = property.fieldSize();
  if (!property.hostReads() || size == 0) return false;
  // The field must lie inside the instance data, or the read would leave the block.
  if (!property.fieldFits(instance.info()->dataSize)) return false;
  const unsigned char* field = instance.data() + property.param;
  if (size == 1) {
    *word = field[0];
  } else {
    // memcpy works at any offset, including one not aligned to 4.
    std::memcpy(word, field, 4);
  }
  return true;
}

bool WritePropertyField(Instance& instance, const PropertyInfo& property, uint32_t word) {
  size_t size = property.fieldSize();
  if (!property.hostWrites() || size == 0) return false;
  if (!property.fieldFits(instance.info()->dataSize)) return false;
  unsigned char* field = instance.data() + property.param;
  if (size == 1) {
    // Any nonzero word is stored as 1. Plain truncation would turn 256 into 0.
    field[0] = word != 0 ? 1 : 0;
  } else {
    std::memcpy(field, &word, 4);
  }
  return true;
}

}  // namespace host
