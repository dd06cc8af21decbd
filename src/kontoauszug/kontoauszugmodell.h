#pragma once
// The entries of a statement preview as a table: a tick for what becomes a booking,
// date, amount, counterparty, text, a note and the suggested category ("bereits vorhanden", "vorgemerkt").
#include "kontoauszug/kontoauszugimport.h"

#include <QAbstractTableModel>

class KontoauszugModell : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalte { SpalteAuswahl, SpalteDatum, SpalteBetrag, SpalteGegenseite, SpalteText, SpalteHinweis, SpalteKategorie, SpaltenAnzahl };

    explicit KontoauszugModell(KontoauszugVorschau vorschau, QObject *parent = nullptr);

    const KontoauszugVorschau &vorschau() const { return m_vorschau; }
    // Ticks every new entry that can become a booking (not those already in the
    // protocol), or unticks all.
    void alleAuswaehlen(bool an);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void auswahlGeaendert();

private:
    KontoauszugVorschau m_vorschau;
};
