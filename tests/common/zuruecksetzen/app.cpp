#include "prozesszustand.h"

#include "app/form4_schluessel.h"
#include "app/gerichtspostempfang.h"
#include "app/kuravioapp.h"
#include "app/vonwindows.h"

static const testsupport::ZuruecksetzenBeim app([] {
    setAnwendungBeendenForTesting({});
    setGerichtspostLeserForTesting({});
    setPassphraseAbfrageForTesting({});
    setWindowsAbfrageForTesting({});
});
