#pragma once
// The statutory deadlines on the "Stichtage" tab, below the court's key dates: one row
// per entry of the window, a check box that marks it done with today's date (or takes
// the mark back) and a due date that can be overwritten, for example with the court's
// own date. Changes go to the deadlines dataset in memory and are saved with all data.
#include <QList>
#include <QTableWidget>
#include <functional>

#include "store/fristenliste.h"

class TForm4;

// After a document was written for the ward `betreuteId`: when it answers an open
// deadline, asks whether to mark that done with today's date; on "Ja" marks it, saves as
// any change is saved and shows the deadlines of `fenster` (the main window) anew.
void FristErledigtAnbieten(TForm4 *fenster, int betreuteId, FristDokument dokument);
// The same offer for the ward current now, to be made once the document is written.
std::function<void()> FristErledigtSpaeterAnbieten(TForm4 *fenster, FristDokument dokument);

class FristenTabelle : public QTableWidget {
    Q_OBJECT
public:
    enum Spalte { Erledigt, Name, Frist, Faellig, Tage, Status, Rechtsgrundlage, Zeitraum, SpaltenAnzahl };

    explicit FristenTabelle(QWidget *parent = nullptr);
    // Fills the table anew from the data module (today = clockToday()).
    void aktualisieren();
    const QList<FristEintrag> &eintraege() const { return m_eintraege; }

private:
    void zeileSetzen(int row);
    void geaendert(QTableWidgetItem *item);

    QList<FristEintrag> m_eintraege;
    bool m_fuellt = false;
};
