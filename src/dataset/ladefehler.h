#pragma once
// A dataset whose file did not load must never be replaced by new records behind the
// user's back: whoever loads it records the reason here. Until a load succeeds the
// dataset neither opens empty nor takes a change; each refuses with this reason, so
// that its file stays exactly as it lies.
#include <QString>

class Dataset;

// Records (or, with an empty text, clears) why the dataset's file did not load.
void SetzeLadeFehler(Dataset &dataset, const QString &grund);
// The recorded reason; empty when the dataset loaded or was never loaded.
QString LadeFehler(const Dataset &dataset);
