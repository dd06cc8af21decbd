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

// ---- names the courts' systems accept
// The rules of the federal announcement on electronic legal communication (ERVB,
// § 5 ERVV): at most 90 characters with the extension; only the letters of the German
// alphabet with Ä Ö Ü ä ö ü ß, digits, "_" and "-"; one dot, before the extension.

// The longest name, extension included.
constexpr int kGerichtsDateiNameMax = 90;

// A text as part of such a name: a blank (and every other character not allowed)
// becomes "_", "/" and "\" become "-" ("XVII 123/26" → "XVII_123-26"), an accented
// letter its base letter ("é" → "e"); umlauts and ß stay; a run of "_" becomes one,
// and "_" at either end goes. Empty when nothing is left.
QString GerichtsNamensTeil(const QString &text);

// A whole file name ("Bericht 2026.pdf") made acceptable: the part before the last dot
// and the extension each as GerichtsNamensTeil ("Dokument" when the base is empty,
// extension in small letters). A name over the limit is shortened in the middle: the
// start, "_" and the last 20 characters of the base (where a date or number stands;
// back to the start of the word they cut into)
// and the extension are kept.
QString GerichtsDateiName(const QString &name);

