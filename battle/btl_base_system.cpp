/*
 * Gives the base battle system its class name.
 */
#include "battle/btl_base_system.h"

const char* BTLBASESYSTEM::GetClassName() const { return "BTLBASESYSTEM"; }
