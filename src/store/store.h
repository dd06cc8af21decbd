#pragma once
// The case data store in one include: data module, data folder and files, ward
// synchronisation, derived values and dataset helpers.
#include "store/berechnung.h"
#include "store/betreutesync.h"
#include "store/cdshelfer.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/datenhaltung.h"
#include "store/geschuetztspeichern.h"
