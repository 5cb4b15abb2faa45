#include "resources/player_resources.h"

#include "platform/win/win_layer.h"

// Written at build time by tools/embed_resources.
void RegisterGeneratedResources();

void RegisterPlayerResources() {
  RegisterGeneratedResources();
  RegisterEmbeddedString(kTitleStringId, u"D3DX9_44");
  RegisterEmbeddedString(kWidthStringId, u"460");
  RegisterEmbeddedString(kHeightStringId, u"215");
}
