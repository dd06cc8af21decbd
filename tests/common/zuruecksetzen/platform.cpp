#include "prozesszustand.h"

#include "platform/clock.h"
#include "platform/protection.h"

static const testsupport::ZuruecksetzenBeim platform([] {
    setClockForTesting({});
    protection::resetForTesting();
});
