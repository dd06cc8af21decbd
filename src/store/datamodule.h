#pragma once
// The data module: every case dataset of the program with its data source and its
// field objects, created once at start and reached through the global DataModule3.
//
// Components are children of the module in creation order (the load and save of all
// data walk them in that order); field objects are children of their dataset. Every
// component carries its component name as objectName().
#include "dataset/dataset.h"

#include <QObject>

class TDataModule3 : public QObject {
    Q_OBJECT
public:
    // Builds every component, gives the datasets their files in the data folder and
    // switches the account total on. Sets DataModule3 to this module while it is
    // being built, so that the file-name step finds it.
    explicit TDataModule3(QObject *owner = nullptr);
    ~TDataModule3() override;

    // ---- data sources and datasets, in creation order
    DataSource *dsAmtsgericht = nullptr;
    Dataset *cdsAmtsgericht = nullptr;
    DataSource *dsEinrichtung = nullptr;
    Dataset *cdsEinrichtung = nullptr;
    Dataset *cdsBetreute = nullptr;
    DataSource *dsBetreute = nullptr;
    DataSource *dsFinanzen = nullptr;
    Dataset *cdsFinanzen = nullptr;
    DataSource *dsBericht = nullptr;
    Dataset *cdsBericht = nullptr;
    DataSource *dsRechLegung = nullptr;
    Dataset *cdsRechLegung = nullptr;
    DataSource *dsUserDat = nullptr;
    Dataset *cdsUserDat = nullptr;
    DataSource *dsLogin = nullptr; // deliberately not connected to cdsLogin
    Dataset *cdsLogin = nullptr;
    DataSource *dsBuchgProtok = nullptr;
    Dataset *cdsBuchgProtok = nullptr;
    DataSource *dsVermoegen = nullptr;
    Dataset *cdsVermoegen = nullptr;
    DataSource *dsKonten = nullptr;
    Dataset *cdsKonten = nullptr;
    DataSource *dsUebersicht = nullptr;
    Dataset *cdsUebersicht = nullptr;
    DataSource *dsPAVerfuegung = nullptr;
    Dataset *cdsPAVerfuegung = nullptr;
    // Deadlines marked done or moved, and the guardian's own filings (fristendaten.h).
    DataSource *dsFristen = nullptr;
    Dataset *cdsFristen = nullptr;

    // ---- field objects, named by component
    // cdsBetreute
    Field *cdsBetreuteBetreuteID = nullptr;
    Field *cdsBetreuteVorname = nullptr;
    Field *cdsBetreuteNachname = nullptr;
    Field *cdsBetreuteGeburtsname = nullptr;
    Field *cdsBetreuteGeburtstag = nullptr;
    Field *cdsBetreuteGeburtsort = nullptr;
    Field *cdsBetreuteStrasse = nullptr;
    Field *cdsBetreutePLZ = nullptr;
    Field *cdsBetreuteOrt = nullptr;
    Field *cdsBetreuteTelefon = nullptr;
    Field *cdsBetreuteNameArzt = nullptr;
    Field *cdsBetreuteOrtArzt = nullptr;
    Field *cdsBetreuteTelefonArzt = nullptr;
    Field *cdsBetreutePflegegrad = nullptr;
    Field *cdsBetreuteAktenzeichen = nullptr;
    Field *cdsBetreuteBemerkung = nullptr;
    Field *cdsBetreuteAktiv = nullptr;
    Field *cdsBetreuteLetzterBesuch = nullptr;
    Field *cdsBetreuteVorsorgeLast = nullptr;
    Field *cdsBetreuteVorsorgeNein = nullptr;
    Field *cdsBetreuteAlter = nullptr;
    // cdsAmtsgericht
    Field *cdsAmtsgerichtAmtsgerichtID = nullptr;
    Field *cdsAmtsgerichtBetreuteID = nullptr;
    Field *cdsAmtsgerichtName = nullptr;
    Field *cdsAmtsgerichtNZS = nullptr;
    Field *cdsAmtsgerichtStrasse = nullptr;
    Field *cdsAmtsgerichtPLZ = nullptr;
    Field *cdsAmtsgerichtOrt = nullptr;
    Field *cdsAmtsgerichtTelefon = nullptr;
    Field *cdsAmtsgerichtTelefDurchwahl = nullptr;
    Field *cdsAmtsgerichtFax = nullptr;
    Field *cdsAmtsgerichtStichtag = nullptr;
    Field *cdsAmtsgerichtBerichtVon = nullptr;
    Field *cdsAmtsgerichtBerichtBis = nullptr;
    Field *cdsAmtsgerichtBetreuungSEIT = nullptr;
    Field *cdsAmtsgerichtBemerkung = nullptr;
    // cdsEinrichtung
    Field *cdsEinrichtungEinrichtungsID = nullptr;
    Field *cdsEinrichtungBetreuteID = nullptr;
    Field *cdsEinrichtungName = nullptr;
    Field *cdsEinrichtungTyp = nullptr;
    Field *cdsEinrichtungStrasse = nullptr;
    Field *cdsEinrichtungPLZ = nullptr;
    Field *cdsEinrichtungOrt = nullptr;
    Field *cdsEinrichtungTelefon = nullptr;
    Field *cdsEinrichtungDurchwahl = nullptr;
    Field *cdsEinrichtungStation = nullptr;
    Field *cdsEinrichtungFax = nullptr;
    Field *cdsEinrichtungEmail = nullptr;
    Field *cdsEinrichtungInternet = nullptr;
    Field *cdsEinrichtungAnsprechpartner = nullptr;
    Field *cdsEinrichtungLeitung = nullptr;
    Field *cdsEinrichtungWohnbereich = nullptr;
    Field *cdsEinrichtungZimmer = nullptr;
    Field *cdsEinrichtungWohntSeit = nullptr;
    Field *cdsEinrichtungTraeger = nullptr;
    Field *cdsEinrichtungBemerkung = nullptr;
    Field *cdsEinrichtungVerwahrIBAN = nullptr;
    Field *cdsEinrichtungVerwahrKntStand = nullptr;
    // cdsFinanzen
    Field *cdsFinanzenFinanzenID = nullptr;
    Field *cdsFinanzenBetreuteID = nullptr;
    Field *cdsFinanzenBankName = nullptr;
    Field *cdsFinanzenBIC = nullptr;
    Field *cdsFinanzenOnlinebankingURL = nullptr;
    Field *cdsFinanzenLoginName = nullptr;
    Field *cdsFinanzenLoginPasswort = nullptr;
    Field *cdsFinanzenGiroIBAN = nullptr;
    Field *cdsFinanzenSparIBAN = nullptr;
    Field *cdsFinanzenTGIBAN = nullptr;
    Field *cdsFinanzenLetztePruefung = nullptr;
    Field *cdsFinanzenBemerkungen = nullptr;
    Field *cdsFinanzenKtoVerwaltung = nullptr;
    Field *cdsFinanzenEinwVorbehalt = nullptr;
    // cdsBericht
    Field *cdsBerichtBetrichtID = nullptr;
    Field *cdsBerichtBetreuteID = nullptr;
    Field *cdsBerichtFinanzen = nullptr;
    Field *cdsBerichtSonstiges = nullptr;
    Field *cdsBerichtGesundheit = nullptr;
    Field *cdsBerichtSituation = nullptr;
    // cdsRechLegung
    Field *cdsRechLegungID = nullptr;
    Field *cdsRechLegungJahr = nullptr;
    Field *cdsRechLegungBetreuteID = nullptr;
    Field *cdsRechLegungEinnahmen = nullptr;
    Field *cdsRechLegungAusgaben = nullptr;
    Field *cdsRechLegungAnfangsbestand = nullptr;
    Field *cdsRechLegungKonten = nullptr;
    Field *cdsRechLegungBargeld = nullptr;
    Field *cdsRechLegungWertpapiere = nullptr;
    Field *cdsRechLegungGrundstücke = nullptr;
    Field *cdsRechLegungEndBestand = nullptr;
    Field *cdsRechLegungVermoegensbestand = nullptr;
    Field *cdsRechLegungDifferenz = nullptr;
    // cdsUserDat
    Field *cdsUserDatID = nullptr;
    Field *cdsUserDatVorname = nullptr;
    Field *cdsUserDatNachname = nullptr;
    Field *cdsUserDatEMail = nullptr;
    Field *cdsUserDatTelefon = nullptr;
    Field *cdsUserDatMobil = nullptr;
    Field *cdsUserDatKI_Url = nullptr;
    Field *cdsUserDatBenutzername = nullptr;
    Field *cdsUserDatPasswortHash = nullptr;
    Field *cdsUserDatStrasse = nullptr;
    Field *cdsUserDatPLZ = nullptr;
    Field *cdsUserDatOrt = nullptr;
    Field *cdsUserDatFax = nullptr;
    // cdsLogin
    Field *cdsLoginID = nullptr;
    Field *cdsLoginBenutzer = nullptr;
    Field *cdsLoginPasswortHash = nullptr;
    Field *cdsLoginSteuerNR = nullptr;
    Field *cdsLoginSteuerID = nullptr;
    Field *cdsLoginBank = nullptr;
    Field *cdsLoginBIC = nullptr;
    Field *cdsLoginIBAN = nullptr;
    // cdsBuchgProtok
    Field *cdsBuchgProtokID = nullptr;
    Field *cdsBuchgProtokRechnungID = nullptr;
    Field *cdsBuchgProtokDatum = nullptr;
    Field *cdsBuchgProtokArt = nullptr;
    Field *cdsBuchgProtokEinnahme = nullptr;
    Field *cdsBuchgProtokAusgabe = nullptr;
    Field *cdsBuchgProtokBelegNr = nullptr;
    Field *cdsBuchgProtokText = nullptr;
    Field *cdsBuchgProtokTotalEinnahme = nullptr;
    Field *cdsBuchgProtokTotalAusgabe = nullptr;
    Field *cdsBuchgProtokTotalSaldo = nullptr;
    // cdsVermoegen
    Field *cdsVermoegenID = nullptr;
    Field *cdsVermoegenBetreuteID = nullptr;
    Field *cdsVermoegenArt = nullptr;
    Field *cdsVermoegenBezeichnung = nullptr;
    Field *cdsVermoegenBetrag = nullptr;
    Field *cdsVermoegenBeschreibung = nullptr;
    Field *cdsVermoegenTotalBetrag = nullptr;
    // cdsKonten
    Field *cdsKontenKontoID = nullptr;
    Field *cdsKontenBetreuteID = nullptr;
    Field *cdsKontenKontoArt = nullptr;
    Field *cdsKontenKreditinstitut = nullptr;
    Field *cdsKontenIBAN = nullptr;
    Field *cdsKontenBIC = nullptr;
    Field *cdsKontenKontoStand = nullptr;
    Field *cdsKontenStichtag = nullptr;
    Field *cdsKontenTotalKontoStand = nullptr;
    // cdsUebersicht
    Field *cdsUebersichtUebersichtID = nullptr;
    Field *cdsUebersichtBetreuteID = nullptr;
    Field *cdsUebersichtNZS = nullptr;
    Field *cdsUebersichtAmtsgericht = nullptr;
    Field *cdsUebersichtVorname = nullptr;
    Field *cdsUebersichtNachname = nullptr;
    Field *cdsUebersichtEinrichtung = nullptr;
    Field *cdsUebersichtPlz = nullptr;
    Field *cdsUebersichtOrt = nullptr;
    Field *cdsUebersichtAgTelefon = nullptr;
    Field *cdsUebersichtHeimTelefon = nullptr;
    // cdsPAVerfuegung
    Field *cdsPAVerfuegungPaVerfuegungID = nullptr;
    Field *cdsPAVerfuegungBetreuteID = nullptr;
    Field *cdsPAVerfuegungDatum = nullptr;
    Field *cdsPAVerfuegungOrt = nullptr;
    Field *cdsPAVerfuegungKeineOrganspende = nullptr;
    Field *cdsPAVerfuegungOrganspendeJa = nullptr;
    Field *cdsPAVerfuegungKeineLebensverlaengerung = nullptr;
    Field *cdsPAVerfuegungKeineWiederbelebung = nullptr;
    Field *cdsPAVerfuegungKeineBeatmung = nullptr;
    Field *cdsPAVerfuegungKeineKuenstlicheErnaehrung = nullptr;
    Field *cdsPAVerfuegungKeineKuenstlicheFluessigkeit = nullptr;
    Field *cdsPAVerfuegungKeineDialyse = nullptr;
    Field *cdsPAVerfuegungKeineIntensivmedizin = nullptr;
    Field *cdsPAVerfuegungSchmerzLindgLebensverkuerzend = nullptr;
    Field *cdsPAVerfuegungPalliativeBehandlung = nullptr;
    Field *cdsPAVerfuegungHospizOderPalliativstation = nullptr;
    Field *cdsPAVerfuegungBeiUnheilbarerKrankheit = nullptr;
    Field *cdsPAVerfuegungBeiDauerhaftemKoma = nullptr;
    Field *cdsPAVerfuegungBeiSchwererDemenz = nullptr;
    Field *cdsPAVerfuegungBeiSterbeprozess = nullptr;
    Field *cdsPAVerfuegungBeiSchweremHirnschaden = nullptr;
    Field *cdsPAVerfuegungKrankenhVermeidWenMgh = nullptr;
    Field *cdsPAVerfuegungZuHauseSterbenWennMoeglich = nullptr;
    Field *cdsPAVerfuegungSeelsorgeGewuenscht = nullptr;
    Field *cdsPAVerfuegungBestattungErdbestattung = nullptr;
    Field *cdsPAVerfuegungBestattungFeuerbestattung = nullptr;
    Field *cdsPAVerfuegungBestattungSeebestattung = nullptr;
    Field *cdsPAVerfuegungBestattungMitAngehoerigen = nullptr;
    Field *cdsPAVerfuegungVertrauenspersonName = nullptr;
    Field *cdsPAVerfuegungVertrauenspersonTelefon = nullptr;
    Field *cdsPAVerfuegungVertrauenspersonAdresse = nullptr;
    Field *cdsPAVerfuegungArztName = nullptr;
    Field *cdsPAVerfuegungArztTelefon = nullptr;
    Field *cdsPAVerfuegungFreitextWuensche = nullptr;
    Field *cdsPAVerfuegungErstelltAm = nullptr;
    Field *cdsPAVerfuegungGeaendertAm = nullptr;

    // ---- event handlers
    // New detail record: the current ward's key and the defaults of Betrag,
    // KontoStand and Jahr.
    void DetailCDSNewRecord(Dataset &dataSet);
    // Age in whole years on today's date.
    void cdsBetreuteCalcFields(Dataset &dataSet);
    // End balance, asset total and difference of an accounting year.
    void cdsRechLegungCalcFields(Dataset &dataSet);
    // The booking's account and category from the ledger beside the protocol.
    void cdsBuchgProtokCalcFields(Dataset &dataSet);
    // Accepts the bookings of the current court record's reporting period.
    void cdsBuchgProtokFilterRecord(Dataset &dataSet, bool &accept);

    // The dataset whose new record is being set up while the ward is posted for it
    // (the ward synchronisation leaves it alone meanwhile); null otherwise.
    Dataset *detailImNeuanlegen() const { return m_detailImNeuanlegen; }

private:
    void BetreuteVorDetailBuchen(Dataset &detail);
    void VerknuepftenDetailsatzAnlegen(Dataset &detail);
    Dataset *m_detailImNeuanlegen = nullptr;
    bool buchungImBerichtszeitraum(Dataset &dataSet) const;
    void erzeugeKomponenten();
    void erzeugeFelder();
    void verbindeUndOrdne();
    void oeffneGespeichertePakete();
};

// The one data module of the program run (null before it is created).
extern TDataModule3 *DataModule3;
