// The host's own classes that the plug-in meets: folderitem, memoryblock and the exceptions.
#pragma once

#include <string>
#include <vector>

#include "host/Object.h"
#include "host/String.h"

namespace host {

class FolderItem : public Object {
 public:
  explicit FolderItem(std::string path);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class MemoryBlock : public Object {
 public:
  explicit MemoryBlock(size_t size);
  unsigned char* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  bool GetInt(const std::string& name, int32_t* out) override;

 private:
  size_t size_;
  std::unique_ptr<unsigned char[]> bytes_;  // exactly size bytes, so overruns are caught
};

// "RuntimeException" and its subclasses, with "Message" and "ErrorNumber".
class ExceptionObject : public Object {
 public:
  explicit ExceptionObject(std::string className);
  bool IsA(const std::string& className) const override;
  bool GetInt(const std::string& name, int32_t* out) override;
  bool SetInt(const std::string& name, int32_t value) override;
  bool SetString(const std::string& name, REALstring value) override;
  void ReleaseHeld() override;

  HostString* message() const { return message_; }
  int32_t errorNumber() const { return errorNumber_; }

 private:
  HostString* message_ = nullptr;  // one host reference
  int32_t errorNumber_ = 0;
};

// True for the exception classes PluginNewInstance makes.
bool IsExceptionClass(const std::string& className);
// Names of the host's built-in classes (a plug-in class may not take one).
const std::vector<std::string>& BuiltinClassNames();

}  // namespace host
