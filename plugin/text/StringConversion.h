// Host strings and folderitems as the frameworks want them: four-character codes, CFStrings and
// POSIX paths.
#pragma once

#include "CoreFoundation.h"
#include "PlatformTypes.h"
#include "abi/HostInterface.h"

class NSString;

// The first four MacRoman bytes of the text, the first in the most significant byte; missing
// characters stay blanks. 0x20202020 for an empty or null string or a failed conversion.
OSType REALstringToOSType(REALstring string);

// A new CFString of the text (the caller releases it), or null.
CFStringRef RBString2CFString(REALstring string);

// The folderitem's POSIX path, autoreleased (an autorelease pool must be in place), or null.
// An item the host gives as its folder and leaf name gets the name appended in Unicode form D.
NSString* NewNSStringPath(REALfolderItem item);
