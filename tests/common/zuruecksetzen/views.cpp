#include "prozesszustand.h"

#include "views/kontaktaktionen.h"

static const testsupport::ZuruecksetzenBeim views([] { setThunderbirdWurzelForTesting(std::nullopt); });
