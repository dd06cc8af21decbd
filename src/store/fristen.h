#pragma once
// The deadline rules are the case model's (akte/fristen.h); this name stays for the code
// that still includes it from here.
#include "akte/fristen.h"
