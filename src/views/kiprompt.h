#pragma once
// The AI prompt: the current ward's data from every dataset as one German instruction
// text for an AI chat service, saved as a text file, put on the clipboard and opened.
// The program never talks to the service itself.
//
// The text holds health and personal data: the file is readable for its owner only,
// and bank and access data never enter it (the report builder's running text leaves
// out every field the sensitive-field catalogue protects).
#include <QString>
#include <QStringList>

class Dataset;

// Appends "label: value" and CR LF when the trimmed value is not empty.
void CGPT_AddLine(QString &prompt, const QString &label, const QString &value);
// CGPT_AddLine with the display text of the first candidate field that has one.
void CGPT_AddField(QString &prompt, const Dataset *dataset, const QString &label, const QStringList &kandidaten);
// A block "=== TITLE ===" with the current record as running text; nothing when the
// record gives no text.
void CGPT_AddDatensatz(QString &prompt, const QString &titel, const Dataset *dataset, int maxFelder);
// A block with one "- " line per record, at most `maxSaetze` (records without text do
// not count), and a note when records were left out. The records the dataset shows
// are read in their order without moving its cursor; filter and a record being
// edited stay as they are.
void CGPT_AddDatensaetze(QString &prompt, const QString &titel, const Dataset *dataset, int maxSaetze, int maxFelder);

// The prompt for the current ward; the detail datasets are expected on that ward.
QString CGPT_ErzeugePromptText();
// The folder of the prompt files: "ChatGPTPrompt" in the data folder.
QString CGPT_PromptOrdner();
// Writes the prompt (UTF-8 with byte-order mark, owner-only) and returns its path;
// raises AppError.
QString CGPT_SpeicherePromptAlsTxt(const QString &prompt);

struct KiPromptErgebnis {
    QString pfad;    // the prompt file; empty when none was written
    QString meldung; // German: what the window tells, success or failure
};
// The command: details on the current ward, prompt written, clipboard filled, file
// opened with the desktop's handler for text files. Shows nothing itself.
KiPromptErgebnis ChatGPTPromptErstellen();
