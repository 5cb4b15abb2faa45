#include "object_model/params/collection_params.h"

void AListMediaParam::ApplyCommand(int command, MediaControl* source) {
  BeforeCommand(command);
  if (command >= 0) {
    current = command;
  } else {
    switch (command) {
      case -1:
        AddItem();
        break;
      case -2:
        RemoveItem(current);
        if (current >= ItemCount()) current = ItemCount() - 1;
        break;
      case -3:
        current -= MoveItemUp(current);
        break;
      case -4:
        current += MoveItemDown(current);
        break;
      case -5:
        SelectCommand(current);
        break;
      default:
        break;
    }
  }
  NotifyControls(source);
}
