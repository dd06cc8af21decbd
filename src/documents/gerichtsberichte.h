#pragma once
// The reports to the court written from the case file: the initial report with the
// asset inventory ("Anfangsbericht", "Vermögensverzeichnis") and the yearly report
// ("Jahresbericht", § 1863 Abs. 3 BGB). Each is an OpenDocument text in the documents
// folder with its PDF/A beside it; what the case file cannot know stands in it as a
// marked gap "[bitte ergänzen: …]" for the guardian to fill in.
#include "akte/berichte.h"
#include "documents/aufwandspauschale.h"

#include <QDate>
#include <QString>
#include <functional>

class TDataModule3;

// The gap marker the guardian searches for in LibreOffice.
QString BerichtLuecke(const QString &was);

// The contacts one a line ("05.03.2026 10:00 – Telefonat – mit …") and their number per
// kind, or the gap when there are none; `zeitraum` completes "Kontakte …", e.g. "seit dem
// letzten Bericht". Paragraphs for a body as AP_ContentXml takes it.
QString BerichtKontaktAbsaetze(const QVector<akte::Kontakt> &kontakte, const QString &zeitraum);

// The documents' body paragraphs, dated `datum`.
QString AnfangsberichtKoerper(const AP_Werte &w, const akte::Anfangsbericht &a, const QDate &datum);
QString JahresberichtKoerper(const AP_Werte &w, const akte::Jahresbericht &j, const QDate &datum);

struct GerichtsberichtErgebnis {
    bool erstellt = false;
    QString odtPfad;
    QString meldung; // German: where the file is, or what is missing
};
using GerichtsberichtFertig = std::function<void(const GerichtsberichtErgebnis &)>;

// The commands for the current ward. A ward without court record, appointment date
// (initial report) or reporting period (yearly report) gets a refusal naming what is
// missing. An earlier file of the same name is never replaced: the guardian may have
// completed it. `fertig` is called once, after the PDF (or at once on a refusal).
// Shows nothing itself.
void AnfangsberichtErstellen(TDataModule3 &modul, const GerichtsberichtFertig &fertig);
void JahresberichtErstellen(TDataModule3 &modul, const GerichtsberichtFertig &fertig);
