#pragma once
// The bank statement import in ./bench: a camt.053 file and a CSV export with many
// entries read and previewed against a ward's booking protocol.
#include <QString>

struct KontoauszugMessung {
    int eintraege = 0;
    int buchungen = 0;       // bookings of the ward the preview compares with
    double camtLesenMs = 0;  // KontoauszugLesen of the camt.053 file
    double csvLesenMs = 0;   // KontoauszugLesen of the CSV file
    double vorschauMs = 0;   // duplicates, ward of the account and the preview table model
    // Peak memory of reading a large statement in a fresh process, as growth over what
    // the process held before (bytes), with the file's size.
    int speicherEintraege = 0;
    double camtSpitze = 0, camtBytes = 0;
    double csvSpitze = 0, csvBytes = 0;
    // What the preview of the statement read adds to the memory held after reading.
    double camtVorschau = 0, csvVorschau = 0;
    // Millions of tiny entries (refused for their number): a CSV and a small archive.
    double winzigCsvSpitze = 0, winzigCsvBytes = 0;
    double winzigZipSpitze = 0, winzigZipBytes = 0;
};

// Medians over `runs`; files go to `ordner`.
KontoauszugMessung messeKontoauszug(int eintraege, int runs, const QString &ordner);

// The memory run (kuravio-bench --kontoauszug-only FILE): reads a small statement of
// each kind (so that code and libraries are loaded), then FILE, and prints VmRSS
// before FILE, VmHWM after (kB) and the number of entries; then VmRSS before the
// preview of what was read and VmHWM while it was made (kB).
int kontoauszugNurLesen(const QString &datei);
