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
};

// Medians over `runs`; files go to `ordner`.
KontoauszugMessung messeKontoauszug(int eintraege, int runs, const QString &ordner);
