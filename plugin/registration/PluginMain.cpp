// The plug-in's one exported function: learns the host, adapts the static definitions to it
// and registers everything scripts can use.
#include "plugin/registration/DefinitionAdaptation.h"
#include "plugin/registration/DefinitionTables.h"
#include "plugin/bridge/ClassRecords.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"
#include "plugin/registration/Registration.h"

extern "C" void REALPluginMain(REALResolver resolver) {
  gResolver = resolver;
  rbversion_rbversion = REALGetRBVersion();
  CurrentREALControlVersion = DefinitionVersionFor(rbversion_rbversion);
  REALRegisterPluginVersion(CurrentREALControlVersion);
  gpartname = "Icon";

  FixConsoleFlags(&IconClass);
  FixConsoleFlags(&IconFamilyClass);
  FixConsoleFlags(&folderitemClass);
  for (REALmethodDefinition& method : globalMethods) {
    method.flags = FixFlagWord(method.flags, rbversion_rbversion);
  }

  // Features find their instance data through these records once the host has written them.
  SetClassRecord(PluginClass::Icon, &IconClass);
  SetClassRecord(PluginClass::IconFamily, &IconFamilyClass);
  RegisterClassDefinition(&IconClass);
  RegisterClassDefinition(&IconFamilyClass);

  const bool asModules = RegistersAsModules(rbversion_rbversion);
  if (asModules) {
    RegisterExtensionModule(&folderitemClass);
    RegisterGlobalsModule(globalMethods, kGlobalMethodCount);
  } else {
    RegisterClassExtension(&folderitemClass);
    RegisterGlobalMethods(globalMethods, kGlobalMethodCount);
  }
}
