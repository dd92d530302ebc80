// "RegisterPluginVersion", "PluginRegisterClass", "PluginRegisterClassExtension",
// "PluginRegisterModule", "PluginRegisterMethod" and "REALGetRBVersion".
#include <cstring>

#include "host/EntryPoints.h"
#include "host/Host.h"
#include "host/objects/Builtins.h"
#include "host/registration/RecordDecoding.h"

namespace host {
namespace {

// Instance data starts after the handle header; each class gets its own offset, so that a
// function reading another class's offset finds the wrong bytes.
uint32_t NextInstanceDataOffset(const Registration& registration) {
  // Counts the classes already accepted, so it must be called before the new one is added: the
  // first class gets one header size, the second two, the third three.
  return static_cast<uint32_t>(kHandleHeaderSize * (1 + registration.classes.size()));
}

bool IsBuiltinClass(const std::string& name) {
  for (const std::string& builtin : BuiltinClassNames()) {
    if (SameName(builtin, name)) return true;
  }
  return false;
}

// Called once for each registration, refused ones included, so the list shows the full order of
// calls that got past Enter.
void RecordCall(Host* host, const char* entryPoint, const std::string& name) {
  host->mutableRegistration().calls.push_back({entryPoint, name});
}

double GetRBVersion() {
  if (!Enter("REALGetRBVersion")) return 0.0;
  return CurrentConfig().VersionOrZero();
}

void RegisterPluginVersion(int32_t version) {
  Host* host = Host::Current();
  if (!Enter("RegisterPluginVersion") || host == nullptr) return;
  // A second call replaces the version, but both calls stay in the recorded order.
  host->mutableRegistration().pluginVersion = version;
  RecordCall(host, "RegisterPluginVersion", std::to_string(version));
}

// Decodes, then checks for clashes, and changes the registration and the plug-in's record last.
// Failures clear ok instead of returning at once, so that a refused call still reaches RecordCall.
void RegisterClass(REALclassDefinition* record) {
  const char* entryPoint = "PluginRegisterClass";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return;
  Registration& registration = host->mutableRegistration();
  ClassInfo info;
  bool ok = DecodeClassRecord(record, entryPoint, &info);
  if (ok && (registration.FindClass(info.name) != nullptr)) {
    ReportViolation(entryPoint, "class " + info.name + " is registered twice");
    ok = false;
  }
  if (ok && IsBuiltinClass(info.name)) {
    ReportViolation(entryPoint, "class " + info.name + " clashes with a host class");
    ok = false;
  }
  if (ok) {
    // Catches a record that was renamed and passed in again, which the name test above lets
    // through. At most one entry can match, since a record address is accepted just once.
    for (const ClassInfo& other : registration.classes) {
      if (other.record == record) {
        ReportViolation(entryPoint, "the record of class " + other.name +
                                        " is registered again as " + info.name);
        ok = false;
      }
    }
  }
  RecordCall(host, entryPoint, ok ? info.name : "");
  if (!ok) return;
  // Nothing is written into the plug-in's record until the class has been accepted, so a refused
  // record keeps the word it came with. The offset is stored on both sides, and the two must stay
  // equal.
  info.instanceDataOffset = NextInstanceDataOffset(registration);
  record->instanceDataOffset = info.instanceDataOffset;
  registration.classes.push_back(std::move(info));
}

// The class to extend must be built in or already registered, so a plug-in has to register its own
// class before extending it. Several extensions of one class are accepted, and the record is not
// written to.
void RegisterClassExtension(REALclassDefinition* record) {
  const char* entryPoint = "PluginRegisterClassExtension";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return;
  Registration& registration = host->mutableRegistration();
  ClassInfo info;
  bool ok = DecodeClassRecord(record, entryPoint, &info);
  if (ok && !IsBuiltinClass(info.name) && registration.FindClass(info.name) == nullptr) {
    ReportViolation(entryPoint, "extends " + info.name + ", which is no class of this host");
    ok = false;
  }
  RecordCall(host, entryPoint, ok ? info.name : "");
  if (!ok) return;
  info.extension = true;
  registration.extensions.push_back(std::move(info));
}

void RegisterModule(REALmoduleDefinition* record) {
  const char* entryPoint = "PluginRegisterModule";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return;
  Registration& registration = host->mutableRegistration();
  ModuleInfo info;
  bool ok = DecodeModuleRecord(record, entryPoint, &info);
  // Compares with other modules alone; a module may share its name with a class.
  if (ok && registration.FindModule(info.name) != nullptr) {
    ReportViolation(entryPoint, "module " + info.name + " is registered twice");
    ok = false;
  }
  RecordCall(host, entryPoint, ok ? info.name : "");
  if (ok) registration.modules.push_back(std::move(info));
}

// There is no test for duplicates, so two global methods of the same name, such as overloads, are
// both kept. A declaration that extends a class is refused here, although it decoded without
// fault.
void RegisterMethod(REALmethodDefinition* record) {
  const char* entryPoint = "PluginRegisterMethod";
  Host* host = Host::Current();
  if (!Enter(entryPoint) || host == nullptr) return;
  Registration& registration = host->mutableRegistration();
  MethodInfo info;
  bool ok = DecodeMethodRecord(record, entryPoint, "global method", &info);
  if (ok && info.parsed.HasExtends()) {
    ReportViolation(entryPoint, "global method \"" + info.declaration + "\" extends a class");
    ok = false;
  }
  RecordCall(host, entryPoint, ok ? info.parsed.name : "");
  if (ok) registration.globals.push_back(std::move(info));
}

// Initialising this constant is what runs ProvideEntryPoints, so no function has to call it. A new
// entry point needs a line here to be provided.
const bool registered = ProvideEntryPoints({
    Entry<hostapi::REALGetRBVersion>("REALGetRBVersion", &GetRBVersion),
    Entry<hostapi::RegisterPluginVersion>("RegisterPluginVersion", &RegisterPluginVersion),
    Entry<hostapi::PluginRegisterClass>("PluginRegisterClass", &RegisterClass),
    Entry<hostapi::PluginRegisterClassExtension>("PluginRegisterClassExtension",
                                                 &RegisterClassExtension),
    Entry<hostapi::PluginRegisterModule>("PluginRegisterModule", &RegisterModule),
    Entry<hostapi::PluginRegisterMethod>("PluginRegisterMethod", &RegisterMethod),
});

}  // namespace
}  // namespace host
