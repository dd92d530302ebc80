// Registering an icon family with the system as the icon of a creator and type. A method of
// IconFamilyQOX that makes an IconQOX, so it lives with the icon object.
#pragma once

#include "abi/HostInterface.h"

// "Register(creator as string, type as string) as IconQOX"
REALobject RegisterIcon(REALobject object, REALstring creator, REALstring type);
