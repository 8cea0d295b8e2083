/*
 * Builds the one shared locale record on the first Instance call.
 */
#include "system/syslocale.h"

SysLocale* SysLocale::Instance() {
  static SysLocale s_instance;
  return &s_instance;
}
