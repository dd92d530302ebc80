// Icon families to and from icon files and the clipboard, and registering one with the system.
#pragma once

#include "abi/HostInterface.h"

// "WriteFile(f as folderitem)"
void IconWriteFile(REALobject object, REALfolderItem file);
// "PutOnScrap"
void PutonScrap(REALobject object);
// "Register(creator as string, type as string) as IconQOX"
REALobject RegisterIcon(REALobject object, REALstring creator, REALstring type);
// Global "NewIconFamilyQOXFromScrap as IconFamilyQOX"
REALobject NewIconFamilyFromScrap();
// folderitem "OpenAsIconFamilyQOX as IconFamilyQOX"
REALobject OpenAsIconFamily(REALfolderItem file);
// folderitem "OpenAsIconsFamilyQOX as IconFamilyQOX"
REALobject OpenAsIconsFamily(REALfolderItem file);
