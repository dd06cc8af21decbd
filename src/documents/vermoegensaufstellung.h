#pragma once
// The asset statement for the supervising court: sender and court address block, the
// ward and the residence, the reference date, a table of every recorded asset with the
// bank-account total, the residence's trust account and the grand total (the case
// model's one computation, each money counted once), notes, the closing assessment and
// the sender's name. Saved where the user chooses, as the other documents, and opened.
#include <QString>
#include <QStringList>
#include <functional>

class Dataset;

// ---- reading (a null, closed or empty dataset reads as "" / not found)
// The first candidate that is a field name of the dataset decides: null gives "",
// dates "dd.MM.yyyy", everything else its text through CleanText.
QString FieldTextAny(Dataset *dataset, const QStringList &names);
int FieldIntAny(Dataset *dataset, const QStringList &names, bool &found);
double FieldFloatAny(Dataset *dataset, const QStringList &names, bool &found);
// Both trimmed; one of them when the other is empty, else a + separator + b.
QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator);
// A float amount as money of the case ("1.234,50 €"): whole cents, rounded half away
// from zero, never "-0,00 €"; not finite or beyond cents: "0,00 €". The document
// itself writes its figures from whole cents (akte::Geld::textMitEuro).
QString EuroText(double amount);

// ---- XML
// & < > " escaped; characters XML does not allow are dropped.
QString XmlEscape(const QString &text);
QString OdtCell(const QString &text, const QString &cellStyle, const QString &paragraphStyle);
QString OdtP(const QString &style, const QString &text);
QString OdtRow3(const QString &first, const QString &second, const QString &third, bool head);

// The values of the document, as the command reads them.
struct VA_Werte {
    QString absenderName, absenderStrasse, absenderPlzOrt, absenderTelefon, absenderMobil;
    QString steuerNummer; // the guardian's, from the login dataset; empty stays empty
    QString gerichtName, gerichtStrasse, gerichtPlzOrt, geschaeftsnummer;
    QString betreuteName, geburtsdatum;
    QString einrichtungName, einrichtungTyp;
    // Each printed only when not empty.
    QString stichtag;       // "dd.MM.yyyy", the day the figures stand for
    QString alsKontoHinweis; // which asset rows were counted as accounts
    QString erlaeuterungen; // the rows' descriptions and the account details
};
QString BuildContentXml(const VA_Werte &w, const QString &tableRows, const QString &grandTotalText,
                        const QString &assessment);

// The remarks as one sentence: each cleaned of line breaks and double blanks, joined
// by "; " (by a blank after a remark that ends a sentence), with a full stop at the end.
QString BemerkungenAlsSatz(const QStringList &bemerkungen);

// The court's name without a trailing "- Betreuungsgericht -" (or "– Betreuungsgericht",
// "(Betreuungsgericht)"): the statement prints that line below the name itself.
QString GerichtOhneBetreuungsgericht(const QString &name);


// The refusal when the guardian's profile holds no name: sender and signature would be empty.
extern const QString kVermoegenOhneProfil;

// The command of the "Vermögen" tab: asks for the target file; a PDF goes beside the
// document when the profile asks for it, and the final message comes when that is
// done. Returns what stops it before that (no data module, no ward, no profile), for
// the window to show; empty when it went ahead or the user cancelled. Never raises.
// `geschrieben` is called after the final message of a statement written.
QString VermoegensaufstellungErstellen(const std::function<void()> &geschrieben = {});
