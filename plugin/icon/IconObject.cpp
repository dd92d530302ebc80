#include "plugin/icon/IconObject.h"

#include "plugin/bridge/ClassRecords.h"

IconClassData* IconInstance(REALobject object) {
  return static_cast<IconClassData*>(ClassInstanceData(object, PluginClass::Icon));
}

void IconDestructor(REALobject) {}  // not built yet

void DrawIcon6(REALobject, REALgraphics, int32_t, int32_t, int32_t, int32_t) {}  // not built yet
void DrawIcon7(REALobject, REALgraphics, int32_t, int32_t, int32_t, int32_t, int32_t) {
  // not built yet
}
void DrawIcon8(REALobject, REALgraphics, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  // not built yet
}
void DrawIcon8CG(REALobject, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                 int32_t, RBColor) {
  // not built yet
}
void MakeIconFile(REALobject, REALfolderItem) {}  // not built yet
REALobject rbIconRefToIconFamily(REALobject) { return nullptr; }  // not built yet
RBBoolean rbIsIconRefMaskEmpty(REALobject) { return false; }  // not built yet
REALobject rbGetForeground(REALobject) { return nullptr; }  // not built yet
REALobject rbGetBackground(REALobject) { return nullptr; }  // not built yet
int32_t RetainCount(REALobject) { return 0; }  // not built yet
void MakeIconObject4(REALobject, REALstring, REALstring, REALstring, REALstring) {
  // not built yet
}
void MakeIconObject3(REALobject, REALstring, REALstring) {}  // not built yet
RBBoolean PointIcon(REALobject, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return false;  // not built yet
}
RBBoolean RectIcon(REALobject, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                   int32_t, int32_t) {
  return false;  // not built yet
}
REALobject CompositeIcons(REALobject, REALobject) { return nullptr; }  // not built yet
