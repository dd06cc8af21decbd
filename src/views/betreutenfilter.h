#pragma once
// The filters of the ward list: active or ended, court, task (Aufgabenkreis), kind of
// residence, without means, next deadline within n days, overdue; and the column the
// list is sorted by. Kept as one line in the settings of the data folder, which is the
// person's own, so each user finds the list as left.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class TDataModule3;

struct BetreutenFilter {
    enum class Stand { Alle, Aktiv, Beendet };
    Stand stand = Stand::Alle;
    QString gericht;      // empty: every court
    QString aufgabenkreis; // empty: every task
    QString wohnortArt;   // empty: every kind of residence
    bool ohneMittel = false;
    int fristInTagen = -1; // the next open deadline within so many days; below 0: no condition
    bool ueberfaellig = false;
    int sortierSpalte = -1; // the list's column; below 0: the stored order
    bool absteigend = false;

    bool operator==(const BetreutenFilter &) const = default;
};

// What the filters look at, for one ward.
struct BetreutenMerkmale {
    int betreuteId = 0;
    bool aktiv = true;
    QStringList gerichte, aufgabenkreise, wohnortArten;
    bool ohneMittel = false;  // the latest fact of the fees up to today says "mittellos"
    QDate naechsteFrist;      // the earliest open deadline (overdue ones included)
    bool ueberfaellig = false; // an open deadline lies before today
};

// True when the ward passes every condition of the filter (letter case and blanks of
// the texts do not matter).
bool PasstZumFilter(const BetreutenMerkmale &m, const BetreutenFilter &f, QDate heute);

// The features of every ward of the module, from its records and the deadline list.
QVector<BetreutenMerkmale> BetreutenMerkmaleLesen(const TDataModule3 &modul, QDate heute);

// The filter as one line of text and back; an unreadable line gives the empty filter.
QString FilterAlsText(const BetreutenFilter &f);
BetreutenFilter FilterAusText(const QString &text);
// The filter kept in the settings (the empty one when none is kept), and keeping it.
BetreutenFilter GemerkterBetreutenFilter();
void BetreutenFilterMerken(const BetreutenFilter &f);
