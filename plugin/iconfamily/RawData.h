// The whole family as bytes: "Data as string" and "DataMemory as Memoryblock". Reading copies
// every byte of the family's handle; assigning replaces the handle by a new one holding a copy
// of the bytes, which the object then owns. Nothing is decoded or checked on the way.
#pragma once

#include "abi/HostInterface.h"

REALstring GetDataS(REALobject object);
void SetDataS(REALobject object, REALstring value);
REALmemoryBlock GetDataM(REALobject object);
void SetDataM(REALobject object, REALmemoryBlock value);
