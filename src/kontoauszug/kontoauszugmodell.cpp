/*
 * Shows the entries of a KontoauszugVorschau, held by value in the model, as table rows, one per
 * entry in posten, and lets the view tick or untick each entry that can become a booking. A tick
 * changes only ausgewaehlt in the model's own copy. Every change emits dataChanged for the tick
 * cells and then auswahlGeaendert, so a caller can recount and later read the final selection
 * through vorschau(). Pending entries, those importierbar() rejects, can never be ticked: flags
 * offers them no check box and setData refuses them.
 */
#include "kontoauszugmodell.h"

#include "akte/geld.h"

KontoauszugModell::KontoauszugModell(KontoauszugVorschau vorschau, QObject *parent)
    : QAbstractTableModel(parent), m_vorschau(std::move(vorschau)) {}

void KontoauszugModell::alleAuswaehlen(bool an) {
    // Only importable entries are touched, so pending ones keep whatever ausgewaehlt they hold.
    // With an = true an entry already present stays unticked, so ticking all never selects a
    // duplicate.
    for (KontoauszugPosten &p : m_vorschau.posten)
        if (p.importierbar())
            p.ausgewaehlt = an && !p.vorhanden;
    // On an empty model index(0, …) would be invalid, so dataChanged is only sent when there are
    // rows; the selection signal goes out either way.
    if (!m_vorschau.posten.isEmpty())
        emit dataChanged(index(0, SpalteAuswahl), index(rowCount() - 1, SpalteAuswahl), {Qt::CheckStateRole});
    emit auswahlGeaendert();
}

int KontoauszugModell::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_vorschau.posten.size());
}

int KontoauszugModell::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : SpaltenAnzahl; }

QVariant KontoauszugModell::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_vorschau.posten.size())
        return {};
    const KontoauszugPosten &p = m_vorschau.posten[index.row()];
    const Kontoumsatz &u = p.umsatz;
    // The tick also requires importierbar(), so a pending entry shows unticked whatever its flag
    // holds.
    if (role == Qt::CheckStateRole && index.column() == SpalteAuswahl)
        return p.ausgewaehlt && p.importierbar() ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == SpalteBetrag)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips get the same text as the display role.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case SpalteDatum:
        return u.buchungstag.isValid() ? u.buchungstag.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case SpalteBetrag:
        return u.betrag.textMitEuro();
    case SpalteGegenseite:
        return u.gegenName;
    case SpalteText:
        // An entry without remittance text shows its art instead.
        return u.verwendungszweck.isEmpty() ? p.art : u.verwendungszweck;
    case SpalteKategorie:
        return p.kategorie;
    case SpalteHinweis:
        // The notes are checked in this order, so a pending entry reads "vorgemerkt" even when it
        // is also already present.
        if (!p.importierbar())
            return QStringLiteral("vorgemerkt");
        if (p.vorhanden)
            return QStringLiteral("bereits vorhanden");
        return u.storno ? QStringLiteral("Rückbuchung") : QString();
    default:
        return {};
    }
}

bool KontoauszugModell::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.column() != SpalteAuswahl || role != Qt::CheckStateRole ||
        index.row() >= m_vorschau.posten.size())
        return false;
    KontoauszugPosten &p = m_vorschau.posten[index.row()];
    if (!p.importierbar())
        return false;
    // Only Qt::Checked ticks; Qt::PartiallyChecked or any other value unticks.
    p.ausgewaehlt = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit auswahlGeaendert();
    return true;
}

Qt::ItemFlags KontoauszugModell::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == SpalteAuswahl && index.row() < m_vorschau.posten.size() &&
        m_vorschau.posten[index.row()].importierbar())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant KontoauszugModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SpalteAuswahl: return QStringLiteral("Import");
    case SpalteDatum: return QStringLiteral("Datum");
    case SpalteBetrag: return QStringLiteral("Betrag");
    case SpalteGegenseite: return QStringLiteral("Empfänger/Auftraggeber");
    case SpalteText: return QStringLiteral("Verwendungszweck");
    case SpalteKategorie: return QStringLiteral("Kategorie (Vorschlag)");
    case SpalteHinweis: return QStringLiteral("Hinweis");
    default: return {};
    }
}
