// folderitem extension methods for a file's custom icon and the Finder update.
#pragma once

#include "abi/HostInterface.h"

// "RemoveCustomIconFromFileQOX as integer"
int32_t removeCustomIconFromFile(REALfolderItem file);
// "AddCustomIconQOX(icon as IconFamilyQOX, Compat as boolean) as integer"
int32_t setAsCustomIconForFile(REALfolderItem file, REALobject icon, RBBoolean compat);
// "FinderUpdateQOX as integer"
int32_t FinderUpdateObject(REALfolderItem file);
