// The plug-in's one exported function: learns the host, adapts the static definitions to it
// and registers everything scripts can use.
#include "plugin/DefinitionAdaptation.h"
#include "plugin/DefinitionTables.h"
#include "plugin/HostBridge.h"
#include "plugin/PluginGlobals.h"
#include "plugin/Registration.h"

// Order matters throughout: the resolver comes first because the host calls look up their
// functions through it, and the version next because the flag changes and the choice of
// registration depend on it.
extern "C" void REALPluginMain(REALResolver resolver) {
  gResolver = resolver;
  rbversion_rbversion = REALGetRBVersion();
  CurrentREALControlVersion = DefinitionVersionFor(rbversion_rbversion);
  REALRegisterPluginVersion(CurrentREALControlVersion);
  gpartname = "Icon";

  // The definitions are static and changed in place, so their flags must be adapted before the
  // host is given them.
  FixConsoleFlags(&IconClass);
  FixConsoleFlags(&IconFamilyClass);
  FixConsoleFlags(&folderitemClass);
  for (REALmethodDefinition& method : globalMethods) {
    method.flags = FixFlagWord(method.flags, rbversion_rbversion);
  }

  RegisterClassDefinition(&IconClass);
  RegisterClassDefinition(&IconFamilyClass);

  // The folder item extension and the global methods go either both as modules or both in the
  // direct form; the two own classes are registered the same way in either case.
  const bool asModules = RegistersAsModules(rbversion_rbversion);
  if (asModules) {
    RegisterExtensionModule(&folderitemClass);
    RegisterGlobalsModule(globalMethods, kGlobalMethodCount);
  } else {
    RegisterClassExtension(&folderitemClass);
    RegisterGlobalMethods(globalMethods, kGlobalMethodCount);
  }
}
