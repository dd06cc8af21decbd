#include "prozesszustand.h"

#include "store/datafiles.h"

static const testsupport::ZuruecksetzenBeim store([] {
    setProgrammOrdnerForTesting({});
    gLoadAllDataAttempted = false;
});
