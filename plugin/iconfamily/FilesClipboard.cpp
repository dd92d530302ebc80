#include "plugin/iconfamily/FilesClipboard.h"

void IconWriteFile(REALobject, REALfolderItem) {}  // not built yet
void PutonScrap(REALobject) {}  // not built yet
REALobject RegisterIcon(REALobject, REALstring, REALstring) { return nullptr; }  // not built yet
REALobject NewIconFamilyFromScrap() { return nullptr; }  // not built yet
REALobject OpenAsIconFamily(REALfolderItem) { return nullptr; }  // not built yet
REALobject OpenAsIconsFamily(REALfolderItem) { return nullptr; }  // not built yet
