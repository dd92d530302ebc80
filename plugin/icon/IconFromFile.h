// The icon of a file, into an IconQOX record the caller holds (an object's, or one on the
// stack for the file icon methods).
#pragma once

#include "abi/HostInterface.h"
#include "plugin/icon/IconObject.h"

// Clears the record (releasing an icon it owns), then fills it with the icon Icon Services
// finds for the file: Handle, Valid and Release set on success; cleared otherwise. LastError
// is left alone.
void MakeIconFileInternal(IconClassData* data, REALfolderItem file);
