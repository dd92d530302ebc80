// folderitem extension methods for a file's custom icon and the Finder update. Each returns 0
// or a status: -1 when the folderitem gives no FSSpec or no icon family is given, -20 when the
// resource file cannot be opened, else the platform's status widened with its sign.
#pragma once

#include "PlatformTypes.h"
#include "abi/HostInterface.h"

// "RemoveCustomIconFromFileQOX as integer"
int32_t removeCustomIconFromFile(REALfolderItem file);
// "AddCustomIconQOX(icon as IconFamilyQOX, Compat as boolean) as integer"
int32_t setAsCustomIconForFile(REALfolderItem file, REALobject icon, RBBoolean compat);
// "FinderUpdateQOX as integer"
int32_t FinderUpdateObject(REALfolderItem file);

// Writes the family's member of that type into the current resource file as custom-icon
// resource -16455 named "Icon"; a member the family lacks is not written.
void addResourceType(Handle family, OSType type);
