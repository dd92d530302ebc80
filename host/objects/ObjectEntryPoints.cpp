// Objects: instances, references, class references, properties by name, exceptions and
// memoryblocks.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/EntryPoints.h"
#include "host/Host.h"
#include "host/objects/Builtins.h"
#include "host/objects/Instance.h"

namespace host {
namespace {

// Memoryblocks above this size fail as the host's allocation would.
constexpr int32_t kMaxMemoryBlockSize = 256 << 20;

// Test setting: every memoryblock reports this size (a negative one, say) to
// "memoryBlockGetSize", whatever its real size.
constexpr const char* kReportedSizeSetting = "memoryBlockReportedSize";

// Reports a null name for the entry points that take one. They call it before the name is compared
// or made into a std::string, which a null pointer would break.
bool CheckName(const char* entryPoint, const char* name) {
  if (name != nullptr) return true;
  ReportViolation(entryPoint, "is given a null name");
  return false;
}

// Makes the host's exceptions itself and leaves every other name to the plug-in's registered
// classes. A class that is not registered gives null.
REALobject NewInstanceEntry(const char* className) {
  const char* entryPoint = "PluginNewInstance";
  if (!Enter(entryPoint) || !CheckName(entryPoint, className)) return nullptr;
  for (const char* name : {"RuntimeException", "OutOfMemoryException"}) {
    // The object gets the spelling from the list, not the caller's.
    if (SameName(className, name)) return (new ExceptionObject(name))->handle();
  }
  Instance* instance = NewInstance(className);
  return instance ? instance->handle() : nullptr;
}

void LockObject(REALobject handle) {
  if (!Enter("REALLockObject")) return;
  // A handle that finds no object leaves all counts as they are.
  if (Object* object = FindObject(handle, "REALLockObject")) object->PluginRetain("REALLockObject");
}

void UnlockObject(REALobject handle) {
  if (!Enter("REALUnlockObject")) return;
  // Gives back a reference of the kind REALLockObject takes; the entry point's name goes along to
  // PluginRelease.
  if (Object* object = FindObject(handle, "REALUnlockObject")) {
    object->PluginRelease("REALUnlockObject");
  }
}

// The application class answers only for the kind of application the host plays; classes the
// host knows (its own and the plug-in's) answer always.
REALclassRef ObjectType(const char* className) {
  const char* entryPoint = "pluginObjectType";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || !CheckName(entryPoint, className) || host == nullptr) return nullptr;
  // Exactly one of the three application names is valid for a host; any kind other than console or
  // web uses "Application".
  const char* application = "Application";
  if (host->config().kind == AppKind::Console) application = "ConsoleApplication";
  if (host->config().kind == AppKind::Web) application = "WebApplication";
  for (const char* kind : {"Application", "ConsoleApplication", "WebApplication"}) {
    if (SameName(className, kind)) {
      // Returns here even for the wrong kind. BuiltinClassNames holds all three names, so falling
      // through to the next loop would give a reference for each of them.
      return SameName(className, application) ? host->ClassRef(application) : nullptr;
    }
  }
  // Built-in names are searched before the plug-in's classes and so win over a registered class of
  // the same name.
  for (const std::string& builtin : BuiltinClassNames()) {
    if (SameName(builtin, className)) return host->ClassRef(builtin);
  }
  if (const ClassInfo* info = host->registration().FindClass(className)) {
    // Uses the name as registered, so the reference does not depend on how the caller wrote it.
    return host->ClassRef(info->name);
  }
  return nullptr;
}

// Checks the name and the output pointer before looking up the object, so GetInt can write through
// value without testing it. False also means that the object has no such integer property.
RBBoolean GetPropInt(REALobject handle, const char* name, int32_t* value) {
  const char* entryPoint = "REALGetPropValueInt";
  if (!Enter(entryPoint) || !CheckName(entryPoint, name)) return false;
  if (value == nullptr) {
    ReportViolation(entryPoint, "is given no place for the value");
    return false;
  }
  Object* object = FindObject(handle, entryPoint);
  return object != nullptr && object->GetInt(name, value);
}

// The object's own SetInt decides: an exception accepts only "ErrorNumber", a plug-in instance a
// 4-byte property the host may write.
RBBoolean SetPropInt(REALobject handle, const char* name, int32_t value) {
  const char* entryPoint = "REALSetPropValueInt";
  if (!Enter(entryPoint) || !CheckName(entryPoint, name)) return false;
  Object* object = FindObject(handle, entryPoint);
  return object != nullptr && object->SetInt(name, value);
}

// Works like REALGetPropValueInt, but for a plug-in instance it reaches only 1-byte properties.
RBBoolean GetPropBool(REALobject handle, const char* name, RBBoolean* value) {
  const char* entryPoint = "REALGetPropValueBool";
  if (!Enter(entryPoint) || !CheckName(entryPoint, name)) return false;
  if (value == nullptr) {
    ReportViolation(entryPoint, "is given no place for the value");
    return false;
  }
  Object* object = FindObject(handle, entryPoint);
  return object != nullptr && object->GetBool(name, value);
}

// A null value is passed on rather than refused, because an exception takes it as clearing its
// message.
RBBoolean SetPropString(REALobject handle, const char* name, REALstring value) {
  const char* entryPoint = "REALSetPropValueString";
  if (!Enter(entryPoint) || !CheckName(entryPoint, name)) return false;
  Object* object = FindObject(handle, entryPoint);
  return object != nullptr && object->SetString(name, value);
}

// Gathers what is known of the exception into a RaisedException and gives it to the host's
// RecordRaised. A null or unknown handle, or an object that is no exception, records nothing.
void RaiseException(REALobject handle) {
  const char* entryPoint = "RuntimeRaiseException";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return;
  if (handle == nullptr) {
    ReportViolation(entryPoint, "is given no exception object");
    return;
  }
  Object* object = FindObject(handle, entryPoint);
  if (object == nullptr) return;
  RaisedException raised;
  // The class name, number and message are copied, so the record does not change with the object
  // afterwards.
  raised.className = object->className();
  raised.handle = handle;
  if (auto* exception = dynamic_cast<ExceptionObject*>(object)) {
    raised.errorNumber = exception->errorNumber();
    // Without a message hasMessage is not set here, which keeps a missing message apart from an
    // empty one.
    if (HostString* message = exception->message()) {
      raised.hasMessage = true;
      raised.message = message->bytes();
      raised.messageEncoding = message->encoding();
    }
  } else if (!object->IsA("RuntimeException")) {
    // An instance of a plug-in class derived from RuntimeException passes the IsA test and is
    // recorded, though without number or message, which are read only from the host's own
    // exceptions.
    ReportViolation(entryPoint, "raises a " + object->className() + ", which is no exception");
    return;
  }
  host->RecordRaised(std::move(raised));
}

// Resolves a declaration to a function of the object's class. For a plug-in instance this is the
// pointer from its class record, or null when no method matches.
void* LoadObjectMethod(REALobject handle, const char* declaration) {
  const char* entryPoint = "REALLoadObjectMethod";
  if (!Enter(entryPoint)) return nullptr;
  if (declaration == nullptr) {
    ReportViolation(entryPoint, "is given a null declaration");
    return nullptr;
  }
  Object* object = FindObject(handle, entryPoint);
  return object ? object->LoadMethod(declaration) : nullptr;
}

REALmemoryBlock NewMemoryBlockEntry(int32_t size) {
  const char* entryPoint = "newMemoryBlock";
  if (!Enter(entryPoint)) return nullptr;
  // A negative size is a mistake of the caller and is reported; one above the limit only returns
  // null, like failed memory. The limit is 256 * 1048576 = 268435456 bytes: that size is still
  // made, one byte more is not. Zero is allowed.
  if (size < 0) {
    ReportViolation(entryPoint, "asks for a memoryblock of " + std::to_string(size) + " bytes");
    return nullptr;
  }
  if (size > kMaxMemoryBlockSize) return nullptr;
  return (new MemoryBlock(static_cast<size_t>(size)))->handleAs<REALmemoryBlock>();
}

// Returns the address of the block's own bytes, not a copy, so it is valid only as long as the
// memoryblock lives.
void* MemoryBlockPtr(REALmemoryBlock handle) {
  if (!Enter("memoryBlockGetPtr")) return nullptr;
  auto* block = FindObjectAs<MemoryBlock>(handle, "memoryBlockGetPtr");
  // The typed lookup gives null both for an unknown handle and for an object of another class.
  // Only a live handle can be the second case, and a null handle returns null without this report.
  if (handle != nullptr && block == nullptr && IsLiveObject(handle)) {
    ReportViolation("memoryBlockGetPtr", "is given an object that is no memoryblock");
  }
  return block ? block->data() : nullptr;
}

int32_t MemoryBlockSize(REALmemoryBlock handle) {
  if (!Enter("memoryBlockGetSize")) return 0;
  auto* block = FindObjectAs<MemoryBlock>(handle, "memoryBlockGetSize");
  if (handle != nullptr && block == nullptr && IsLiveObject(handle)) {
    ReportViolation("memoryBlockGetSize", "is given an object that is no memoryblock");
  }
  if (block == nullptr) return 0;
  // The setting changes only the number reported here; the allocation and memoryBlockGetPtr keep
  // the real size. A setting of "-1" returns -1, and text that does not start with a number
  // returns 0.
  std::string reported = CurrentConfig().Setting(kReportedSizeSetting);
  if (!reported.empty()) return static_cast<int32_t>(std::strtol(reported.c_str(), nullptr, 10));
  return static_cast<int32_t>(block->size());
}

// Initializing this constant registers the functions above under the names a plug-in asks for, so
// no other code has to call them by name. A new entry point needs a line here as well.
const bool registered = ProvideEntryPoints({
    Entry<hostapi::PluginNewInstance>("PluginNewInstance", &NewInstanceEntry),
    Entry<hostapi::REALLockObject>("REALLockObject", &LockObject),
    Entry<hostapi::REALUnlockObject>("REALUnlockObject", &UnlockObject),
    Entry<hostapi::pluginObjectType>("pluginObjectType", &ObjectType),
    Entry<hostapi::REALGetPropValueInt>("REALGetPropValueInt", &GetPropInt),
    Entry<hostapi::REALSetPropValueInt>("REALSetPropValueInt", &SetPropInt),
    Entry<hostapi::REALGetPropValueBool>("REALGetPropValueBool", &GetPropBool),
    Entry<hostapi::REALSetPropValueString>("REALSetPropValueString", &SetPropString),
    Entry<hostapi::RuntimeRaiseException>("RuntimeRaiseException", &RaiseException),
    Entry<hostapi::REALLoadObjectMethod>("REALLoadObjectMethod", &LoadObjectMethod),
    Entry<hostapi::newMemoryBlock>("newMemoryBlock", &NewMemoryBlockEntry),
    Entry<hostapi::memoryBlockGetPtr>("memoryBlockGetPtr", &MemoryBlockPtr),
    Entry<hostapi::memoryBlockGetSize>("memoryBlockGetSize", &MemoryBlockSize),
});

}  // namespace
}  // namespace host
