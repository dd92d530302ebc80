// Handing the adapted definitions to the host: classes, the folderitem extension and the
// global methods, each in the form the host at hand expects.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// The definition layout version for a host version: 9 below 2012.0 up to 13 from 2013.04.
int32_t DefinitionVersionFor(double hostVersion);

// Hosts from 2013.0 up to, not including, 3000.0 take extensions and global methods as
// modules.
bool RegistersAsModules(double hostVersion);

// A new class: its instance size raised to a multiple of 16, then the static record itself
// through "PluginRegisterClass", in the older layout for definition version 9.
void RegisterClassDefinition(REALclassDefinition* definition);

// Methods added to an existing host class, through "PluginRegisterClassExtension".
void RegisterClassExtension(REALclassDefinition* definition);

// The same methods as the module "<class><part>ExtensionQOX", each taking the extended object
// as its first parameter. Registers nothing when an allocation fails.
void RegisterExtensionModule(const REALclassDefinition* definition);

// Global methods one by one through "PluginRegisterMethod".
void RegisterGlobalMethods(REALmethodDefinition* methods, uint32_t count);

// Global methods as the module "<part>GlobalsQOX". False when an allocation fails.
bool RegisterGlobalsModule(const REALmethodDefinition* methods, uint32_t count);
