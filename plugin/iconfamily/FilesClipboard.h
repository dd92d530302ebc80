// Icon families to and from icon files and the clipboard. (Registering one with the system
// makes an IconQOX, so it lives with the icon object: plugin/icon/IconRegistration.h.)
#pragma once

#include "abi/HostInterface.h"

// "WriteFile(f as folderitem)"
void IconWriteFile(REALobject object, REALfolderItem file);
// "PutOnScrap"
void PutonScrap(REALobject object);
// Global "NewIconFamilyQOXFromScrap as IconFamilyQOX"
REALobject NewIconFamilyFromScrap();
// folderitem "OpenAsIconFamilyQOX as IconFamilyQOX"
REALobject OpenAsIconFamily(REALfolderItem file);
// folderitem "OpenAsIconsFamilyQOX as IconFamilyQOX"
REALobject OpenAsIconsFamily(REALfolderItem file);
