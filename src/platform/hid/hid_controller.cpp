#include "platform/hid/hid_controller.h"
