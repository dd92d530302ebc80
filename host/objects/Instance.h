// An instance of a class the plug-in registered: zero-filled instance data at the offset the
// host wrote into the class record, destructor from the record when the count reaches zero.
#pragma once

#include "host/Object.h"
#include "host/registration/Registration.h"

namespace host {

class Instance : public Object {
 public:
  explicit Instance(const ClassInfo* info);

  const ClassInfo* info() const { return info_; }
  unsigned char* data() const { return block() + info_->instanceDataOffset; }

  bool IsA(const std::string& className) const override;
  bool GetInt(const std::string& name, int32_t* out) override;
  bool SetInt(const std::string& name, int32_t value) override;
  bool GetBool(const std::string& name, RBBoolean* out) override;
  void* LoadMethod(const std::string& declaration) override;

 protected:
  void OnLastRelease() override;

 private:
  const ClassInfo* info_;
};

// Makes an instance of a registered class and runs the record's constructor; null for a class
// that is not registered.
Instance* NewInstance(const std::string& className);

// Host access to a property field: the 32-bit or 1-byte value at its offset. False when the
// property is not host-accessed or its type is none the host reads itself.
bool ReadPropertyField(const Instance& instance, const PropertyInfo& property, uint32_t* word);
bool WritePropertyField(Instance& instance, const PropertyInfo& property, uint32_t word);

}  // namespace host
