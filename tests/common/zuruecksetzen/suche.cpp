#include "prozesszustand.h"

#include "suche/suchabgleich.h"

static const testsupport::ZuruecksetzenBeim suche([] { setSuchabgleichBeginntForTesting({}); });
