#include "prozesszustand.h"

#include "documents/office.h"
#include "documents/pdfexport.h"
#include "documents/texterkennung.h"

static const testsupport::ZuruecksetzenBeim documents([] {
    setOfficeSuchorteForTesting(std::nullopt);
    setPdfZeitlimitForTesting(std::nullopt);
    setTexterkennungZeitlimitForTesting(std::nullopt);
});
