#pragma once
// The closing documents at the end of an office: values in, paragraph text out (the
// report builder's styles). What the case file cannot know stands as a marked gap
// ("[bitte ergänzen: …]") for the guardian to fill in. The command that writes them
// and marks the case is app/amtsendedialog.h.
#include "akte/amtsende.h"

#include <QString>

// The document bodies (paragraphs of the report builder).
QString SchlussberichtInhalt(const AmtsendeWerte &w);
QString SchlussrechnungInhalt(const AmtsendeWerte &w);
QString UebergabeprotokollInhalt(const AmtsendeWerte &w);
QString SchlussVermoegensverzeichnisInhalt(const AmtsendeWerte &w);
QString HerausgabemitteilungInhalt(const AmtsendeWerte &w);
