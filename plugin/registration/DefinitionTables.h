// The static definitions of everything scripts can use: one class record, property table and
// method table per class, the folderitem extension and the global methods. REALPluginMain
// adapts them in place for the host at hand and hands these very records to the host.
#pragma once

#include "abi/HostInterface.h"

enum : uint32_t {
  kGlobalMethodCount = 3,
  kFolderItemMethodCount = 11,
  kIconPropertyCount = 4,
  kIconMethodCount = 14,
  kIconFamilyPropertyCount = 5,
  kIconFamilyMethodCount = 31,
};

extern REALmethodDefinition globalMethods[kGlobalMethodCount];

extern REALmethodDefinition folderitemMethods[kFolderItemMethodCount];
extern REALclassDefinition folderitemClass;

extern REALproperty IconProperties[kIconPropertyCount];
extern REALmethodDefinition IconMethods[kIconMethodCount];
extern REALclassDefinition IconClass;

extern REALproperty IconFamilyProperties[kIconFamilyPropertyCount];
extern REALmethodDefinition IconFamilyMethods[kIconFamilyMethodCount];
extern REALclassDefinition IconFamilyClass;

// Puts every table back as it was at load, so that a test can run the entry sequence again in
// the same process.
void RestoreDefinitionTablesForTests();
