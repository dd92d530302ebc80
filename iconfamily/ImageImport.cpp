#include "iconfamily/ImageImport.h"

RBBoolean SetIconImage(REALobject, REALpicture, REALpicture) {
  return false;  // not built yet
}
