/*
 * Loads fontconfig through FcInit, whose result is not passed on.
 */
#include "platform/fonts/font_config_load.h"

#include <fontconfig/fontconfig.h>

void LoadFontConfig() { FcInit(); }
