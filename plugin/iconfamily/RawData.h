// The whole family as bytes: "Data as string" and "DataMemory as Memoryblock".
#pragma once

#include "abi/HostInterface.h"

REALstring GetDataS(REALobject object);
void SetDataS(REALobject object, REALstring value);
REALmemoryBlock GetDataM(REALobject object);
void SetDataM(REALobject object, REALmemoryBlock value);
