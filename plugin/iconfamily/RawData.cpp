#include "plugin/iconfamily/RawData.h"

REALstring GetDataS(REALobject) { return nullptr; }  // not built yet
void SetDataS(REALobject, REALstring) {}  // not built yet
REALmemoryBlock GetDataM(REALobject) { return nullptr; }  // not built yet
void SetDataM(REALobject, REALmemoryBlock) {}  // not built yet
