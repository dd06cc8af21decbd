#pragma once
// Free text made safe as a part of a file name: the nine characters that file
// systems refuse (\ / : * ? " < > |) become "_".
#include <QString>

// Trimmed (blanks and control characters); "Bericht" when nothing is left; then the
// nine characters replaced. Inner blanks and all other characters stay.
QString BA_DateiNameSicher(const QString &text);
// The same with the fallback "Antrag".
QString AP_DateiNameSicher(const QString &text);
// Line breaks become blanks, runs of blanks one blank, then trimmed.
QString CleanText(const QString &text);
// CleanText, the nine characters replaced, "Vermoegensaufstellung" when empty, trimmed.
QString SafeFilePart(const QString &text);
