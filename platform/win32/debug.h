// Debugger output. There is no debugger to receive it here: the text goes to standard error
// when the environment variable KARVO_DEBUG_OUTPUT is set to 1, and nowhere otherwise.
#pragma once
#include "platform/win32/types.h"

void OutputDebugStringA(LPCSTR text);
