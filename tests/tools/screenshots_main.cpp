// kuravio-screenshots OUTDIR: starts the real windows on a sample data folder with a
// few wards in a temporary program folder, logs in, and saves one PNG of the login
// window, one per tab of the main window, one of the profile window and one of the
// list that the button "Liste ausdrucken" writes, as LibreOffice renders it. Then it
// walks a guardian's first year from an empty data folder as a user would: profile,
// a new ward with court and appointment, two accounts made with "+", a bank statement
// imported, categories chosen, the cash withdrawal into the cash book, "Aus Buchungen
// übernehmen" and the accounting report, with a PNG of each step. Run it under an X
// server (tools/screenshots uses xvfb-run).
#include "app/form1.h"
#include "app/form2.h"
#include "app/form4.h"
#include "app/kuravioapp.h"
#include "app/buchungszuordnungleiste.h"
#include "app/kontoauszugdialog.h"

#include "basis/apperror.h"
#include "documents/dokumentablage.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "dataset/dataset.h"
#include "login/login.h"
#include "store/datafiles.h"
#include "store/aktenlesen.h"
#include "store/buchungsbuch.h"
#include "store/datamodule.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "fakefiledialogs.h"
#include "kontomitplus.h"
#include "fakeservices.h"
#include "dienste/services.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QQueue>
#include <QTest>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QUrl>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVariantMap>

#include <cstdio>

namespace {

// The same name and password create the local login in legeBeispieldatenAn and are typed into the
// login window later, so the two must stay the same for the login to succeed.
const QString kBenutzer = QStringLiteral("betreuerin");
const QString kPasswort = QStringLiteral("Beispiel-2026!");

// Messages are written to the terminal instead of waiting for a click; a question is
// answered from `antworten`, and with No when none is queued, so nothing is changed or
// saved by accident.
class KonsolenMeldungen final : public MessageService {
public:
    void showMessage(const QString &text) override { ausgeben(QStringLiteral("Meldung"), text); }
    void showError(const QString &text) override { ausgeben(QStringLiteral("Fehler"), text); }
    void showBox(const QString &caption, const QString &text, MsgIcon, bool) override { ausgeben(caption, text); }
    bool askYesNo(const QString &caption, const QString &text, MsgIcon) override {
        // Each question takes one queued answer in order; an empty queue counts as No, so callers
        // must enqueue answers right before the action that asks, in the order the questions come.
        const bool ja = !antworten.isEmpty() && antworten.dequeue();
        ausgeben(caption + (ja ? QStringLiteral(" (Antwort: Ja)") : QStringLiteral(" (Antwort: Nein)")), text);
        return ja;
    }
    QQueue<bool> antworten;

private:
    static void ausgeben(const QString &art, const QString &text) {
        // Line breaks are flattened so each message stays on one line of stderr, prefixed by its
        // kind or caption in brackets.
        std::fprintf(stderr, "[%s] %s\n", qPrintable(art), qPrintable(QString(text).replace('\n', ' ')));
    }
};

// Nothing is started for real: the documents are rendered below instead of opened.
class KonsolenShell final : public ShellService {
public:
    bool openFile(const QString &path) override { return ausgeben(path); }
    bool openUrl(const QString &url) override { return ausgeben(url); }
    bool startDetached(const QString &program, const QStringList &arguments) override {
        return ausgeben(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    }
    void setClipboardText(const QString &) override {}

private:
    // Returns true so the calling command treats the open or start as having worked and goes on.
    static bool ausgeben(const QString &was) {
        std::fprintf(stderr, "[Start] %s\n", qPrintable(was));
        return true;
    }
};

// Runs a helper program to its end; false when it failed.
bool fuehreAus(const QString &programm, const QStringList &argumente) {
    // The child's stderr goes to the terminal; stdout stays captured and is not read.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programm, argumente);
    // Not starting, running past five minutes (300000 ms), crashing or a non-zero exit code all
    // count as failure.
    if (!p.waitForStarted() || !p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "Fehler: %s lief nicht durch.\n", qPrintable(programm));
        return false;
    }
    return true;
}

// Every page of an ODT as "<prefix>-<page>.png": LibreOffice makes a PDF in a private
// profile, pdftoppm the pictures.
bool dokumentAlsBilder(const QString &odt, const QString &arbeit, const QString &prefix) {
    // Both tools are looked up first; if either is missing, no conversion is tried and the call
    // fails.
    const QString soffice = BA_FindLibreOfficeExe();
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (soffice.isEmpty() || pdftoppm.isEmpty()) {
        std::fprintf(stderr, "Fehler: LibreOffice oder pdftoppm fehlt, %s wird nicht gezeigt.\n", qPrintable(odt));
        return false;
    }
    const QString pdfOrdner = arbeit + QStringLiteral("/pdf");
    // The -env:UserInstallation URL points LibreOffice at a fresh profile under `arbeit`, so it
    // does not use the user's own profile.
    if (!fuehreAus(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(arbeit + QStringLiteral("/lo-profil")).toString(),
                             QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                             QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), pdfOrdner, odt}))
        return false;
    // LibreOffice names the PDF after the ODT's base name, e.g. ".../Rechnungslegung.odt" becomes
    // "<arbeit>/pdf/Rechnungslegung.pdf".
    const QString pdf = pdfOrdner + QLatin1Char('/') + QFileInfo(odt).completeBaseName() + QStringLiteral(".pdf");
    // At 80 dpi pdftoppm writes one file per page, named from `prefix`, a dash and the page
    // number, so a two-page report gives two PNGs.
    const bool ok = fuehreAus(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf, prefix});
    std::printf("%s %s-*.png\n", ok ? "gespeichert:" : "FEHLER beim Speichern:", qPrintable(prefix));
    return ok;
}

// The one document the command left in `ordner`.
QString einzigesOdt(const QString &ordner) {
    // Zero documents or more than one both throw, so the caller never picks the wrong file.
    const QStringList odt = QDir(ordner).entryList({QStringLiteral("*.odt")}, QDir::Files);
    if (odt.size() != 1)
        throw AppError(QStringLiteral("In %1 liegt nicht genau ein Dokument.").arg(ordner));
    return QDir(ordner).filePath(odt.first());
}

// Appends a record, sets each named field and posts it. QVariantMap iterates in key order, so the
// fields are set alphabetically, not in the order written.
void satz(Dataset *ds, const QVariantMap &werte) {
    ds->append();
    for (auto it = werte.cbegin(); it != werte.cend(); ++it)
        ds->fieldByName(it.key())->setValue(it.value());
    ds->post();
}

// Three wards with every kind of detail record, written like the program writes them.
void legeBeispieldatenAn() {
    // The module is made here and lives only for this function; the records are added through `m`
    // and written by SaveAllData at the end.
    TDataModule3 modul;
    LoadAllData();
    TDataModule3 &m = modul;
    // Dates are relative to today where the screens depend on it, so the sample data keeps looking
    // current on any run day.
    const QDate heute = QDate::currentDate();

    struct Person {
        const char *vorname, *nachname, *ort, *plz, *strasse;
        QDate geburt;
        const char *gericht, *nzs, *einrichtung, *typ;
    };
    // Three sample wards. The second birthday is 67 years back plus two days, so it always falls
    // two days after today.
    const Person personen[] = {
        {"Erika", "Mustermann", "Köln", "50667", "Domstraße 12", QDate(1941, 3, 14), "Amtsgericht Köln",
         "52 XVII 123/24", "Haus Rheinblick", "Alten- und Pflegeheim"},
        {"Hans", "Becker", "Bonn", "53111", "Sternstraße 4", heute.addYears(-67).addDays(2), "Amtsgericht Bonn",
         "9 XVII 77/23", "Wohnpark Venusberg", "Betreutes Wohnen"},
        {"Jürgen", "Özdemir", "Siegburg", "53721", "Kaiserstraße 88", QDate(1958, 11, 2), "Amtsgericht Siegburg",
         "31 XVII 5/25", "Eigene Wohnung", "Eigene Wohnung"},
    };

    // `id` runs 1, 2, 3 and is used for record ids and to vary amounts and dates per ward.
    int id = 0;
    for (const Person &p : personen) {
        ++id;
        satz(m.cdsBetreute, {{"Vorname", QString::fromUtf8(p.vorname)},
                             {"Nachname", QString::fromUtf8(p.nachname)},
                             {"Geburtstag", p.geburt},
                             {"Geburtsort", QString::fromUtf8(p.ort)},
                             {"Strasse", QString::fromUtf8(p.strasse)},
                             {"PLZ", QString::fromUtf8(p.plz)},
                             {"Ort", QString::fromUtf8(p.ort)},
                             {"Telefon", QStringLiteral("0221 %1").arg(4711 + id)},
                             {"NameArzt", QStringLiteral("Dr. med. Weber")},
                             {"OrtArzt", QString::fromUtf8(p.ort)},
                             {"TelefonArzt", QStringLiteral("0221 99887")},
                             {"Aktiv", true},
                             {"LetzterBesuch", heute.addDays(-12 * id)},
                             {"VorsorgeLast", heute.addMonths(-5)},
                             {"VorsorgeNein", id == 3},
                             {"Bemerkung", QStringLiteral("Besuch alle vier Wochen.")}});
        // The ward's key is read back after posting and used as foreign key for all of its detail
        // records.
        const int betreuteId = m.cdsBetreute->fieldByName(QStringLiteral("BetreuteID"))->asInteger();

        satz(m.cdsAmtsgericht, {{"AmtsgerichtID", id},
                                {"BetreuteID", betreuteId},
                                {"Name", QString::fromUtf8(p.gericht)},
                                {"NZS", QString::fromUtf8(p.nzs)},
                                {"Strasse", QStringLiteral("Luxemburger Straße 101")},
                                {"PLZ", QString::fromUtf8(p.plz)},
                                {"Ort", QString::fromUtf8(p.ort)},
                                {"Telefon", QStringLiteral("0221 4770")},
                                {"TelefDurchwahl", QStringLiteral("-2310")},
                                {"Fax", QStringLiteral("0221 4771")},
                                {"Stichtag", heute.addDays(10 * id)},
                                {"BerichtVon", QDate(heute.year() - 1, 1, 1)},
                                {"BerichtBis", QDate(heute.year() - 1, 12, 31)},
                                {"BetreuungSEIT", QDate(2019 + id, 6, 1)},
                                {"Bemerkung", QStringLiteral("Jahresbericht fällig.")}});
        satz(m.cdsEinrichtung, {{"EinrichtungsID", id},
                                {"BetreuteID", betreuteId},
                                {"Name", QString::fromUtf8(p.einrichtung)},
                                {"Typ", QString::fromUtf8(p.typ)},
                                {"Traeger", QStringLiteral("Caritas")},
                                {"Strasse", QString::fromUtf8(p.strasse)},
                                {"PLZ", QString::fromUtf8(p.plz)},
                                {"Ort", QString::fromUtf8(p.ort)},
                                {"Leitung", QStringLiteral("Frau Schmitz")},
                                {"Ansprechpartner", QStringLiteral("Herr Klein")},
                                {"Wohnbereich", QStringLiteral("B")},
                                {"Zimmer", QStringLiteral("2.14")},
                                {"Telefon", QStringLiteral("0221 12345")},
                                {"Durchwahl", QStringLiteral("-20")},
                                {"Station", QStringLiteral("Sonnenseite")},
                                {"Email", QStringLiteral("info@beispiel-heim.de")},
                                {"Internet", QStringLiteral("www.beispiel-heim.de")},
                                {"WohntSeit", QDate(2021, 4, 1)},
                                {"VerwahrIBAN", QStringLiteral("DE02120300000000202051")},
                                {"VerwahrKntStand", 312.40 * id},
                                {"Bemerkung", QStringLiteral("Barbetrag wird monatlich überwiesen.")}});
        satz(m.cdsFinanzen, {{"FinanzenID", id},
                             {"BetreuteID", betreuteId},
                             {"BankName", QStringLiteral("Sparkasse KölnBonn")},
                             {"BIC", QStringLiteral("COLSDE33XXX")},
                             {"OnlinebankingURL", QStringLiteral("www.sparkasse-koelnbonn.de")},
                             {"LoginName", QStringLiteral("kunde%1").arg(id)},
                             {"LoginPasswort", QStringLiteral("geheim%1").arg(id)},
                             {"GiroIBAN", QStringLiteral("DE89370400440532013000")},
                             {"KtoVerwaltung", QStringLiteral("Der Betreuer verwaltet das Konto.")},
                             {"EinwVorbehalt", id == 1},
                             {"Bemerkungen", QStringLiteral("Kontoauszüge monatlich.")}});
        // The two accounts per ward get KontoID 2*id-1 and 2*id, i.e. 1,2 / 3,4 / 5,6, so the ids
        // never clash; balances scale with id, e.g. 1523.17*2 = 3046.34 for the second ward.
        satz(m.cdsKonten, {{"KontoID", 2 * id - 1},
                           {"BetreuteID", betreuteId},
                           {"KontoArt", QStringLiteral("Girokonto")},
                           {"Kreditinstitut", QStringLiteral("Sparkasse KölnBonn")},
                           {"IBAN", QStringLiteral("DE89370400440532013000")},
                           {"BIC              ", QStringLiteral("COLSDE33XXX")},
                           {"KontoStand", 1523.17 * id},
                           {"Stichtag", heute}});
        satz(m.cdsKonten, {{"KontoID", 2 * id},
                           {"BetreuteID", betreuteId},
                           {"KontoArt", QStringLiteral("Sparkonto")},
                           {"Kreditinstitut", QStringLiteral("Volksbank")},
                           {"IBAN", QStringLiteral("DE44500105175407324931")},
                           {"BIC              ", QStringLiteral("GENODED1VBK")},
                           {"KontoStand", 4800.0 + id},
                           {"Stichtag", heute}});
        // The accounting figures refer to last year, matching the report period
        // BerichtVon..BerichtBis set for the court above.
        satz(m.cdsRechLegung, {{"BetreuteID", betreuteId},
                               {"Jahr", heute.year() - 1},
                               {"Anfangsbestand", 5200.0 * id},
                               {"Einnahmen", 14850.35},
                               {"Ausgaben", 13990.10},
                               {"Konten", 6000.0 * id},
                               {"Bargeld", 85.5}});
        satz(m.cdsVermoegen, {{"BetreuteID", betreuteId},
                              {"Art", QStringLiteral("Girokonto")},
                              {"Bezeichnung", QStringLiteral("Sparkasse KölnBonn")},
                              {"Betrag", 1523.17 * id},
                              {"Beschreibung", QStringLiteral("Laufendes Konto")}});
        satz(m.cdsVermoegen, {{"BetreuteID", betreuteId},
                              {"Art", QStringLiteral("Lebensversicherung")},
                              {"Bezeichnung", QStringLiteral("Allianz Police 4711")},
                              {"Betrag", 7500.0},
                              {"Beschreibung", QStringLiteral("Rückkaufswert")}});
        // Four bookings per ward in last year: b=0 is an income of 1450.80, b=1..3 are expenses of
        // 240, 360 and 480. The month is 2*b+id after January 1st, so the first ward gets Feb,
        // Apr, Jun and Aug.
        const QDate berichtStart(heute.year() - 1, 1, 1);
        const char *arten[] = {"Rente", "Heimkosten", "Barbetrag", "Krankenkasse"};
        for (int b = 0; b < 4; ++b)
            satz(m.cdsBuchgProtok, {{"RechnungID", betreuteId},
                                    {"Datum", QDateTime(berichtStart.addMonths(b * 2 + id), QTime(0, 0))},
                                    {"Art", QString::fromUtf8(arten[b])},
                                    {"Einnahme", b == 0 ? 1450.80 : 0.0},
                                    {"Ausgabe", b == 0 ? 0.0 : 120.0 * (b + 1)},
                                    {"BelegNr", QStringLiteral("B-%1-%2").arg(id).arg(b + 1)},
                                    {"Text", QStringLiteral("Buchung %1").arg(b + 1)}});
        satz(m.cdsPAVerfuegung, {{"PaVerfuegungID", id},
                                 {"BetreuteID", betreuteId},
                                 {"Datum", heute.addMonths(-3)},
                                 {"Ort", QString::fromUtf8(p.ort)},
                                 {"KeineOrganspende", id != 2},
                                 {"OrganspendeJa", id == 2},
                                 {"KeineWiederbelebung", true},
                                 {"PalliativeBehandlung", true},
                                 {"BestattungErdbestattung", true},
                                 {"VertrauenspersonName", QStringLiteral("Maria Mustermann")},
                                 {"VertrauenspersonTelefon", QStringLiteral("0170 1234567")},
                                 {"VertrauenspersonAdresse", QStringLiteral("Ringstraße 1, 50667 Köln")},
                                 {"ArztName", QStringLiteral("Dr. med. Weber")},
                                 {"ArztTelefon", QStringLiteral("0221 99887")},
                                 {"ErstelltAm", QDateTime(heute.addMonths(-3), QTime(10, 0))},
                                 {"GeaendertAm", QDateTime(heute, QTime(9, 0))}});
    }
    // One profile record for the user, written after the three wards.
    satz(m.cdsUserDat, {{"Vorname", QStringLiteral("Petra")},
                        {"Nachname", QStringLiteral("Sommer")},
                        {"Strasse", QStringLiteral("Hohe Straße 5")},
                        {"PLZ", QStringLiteral("50667")},
                        {"Ort", QStringLiteral("Köln")},
                        {"EMail", QStringLiteral("p.sommer@betreuungsbuero.de")},
                        {"Telefon", QStringLiteral("0221 555123")},
                        {"Mobil", QStringLiteral("0171 5551234")},
                        {"KI_Url", QStringLiteral("https://chatgpt.com/")}});

    QString info;
    // Creates the local login with the shared name and password; on failure `info` holds the
    // reason and is thrown.
    if (!LegeLokalenLoginNeuAn(kBenutzer, kPasswort, info))
        throw AppError(info);
    // The current login record is edited to add the tax and bank details that the letters print.
    m.cdsLogin->edit();
    m.cdsLogin->fieldByName(QStringLiteral("SteuerNR"))->setValue(QStringLiteral("214/5678/9012"));
    m.cdsLogin->fieldByName(QStringLiteral("SteuerID"))->setValue(QStringLiteral("12 345 678 901"));
    m.cdsLogin->fieldByName(QStringLiteral("Bank"))->setValue(QStringLiteral("Sparkasse KölnBonn"));
    m.cdsLogin->fieldByName(QStringLiteral("BIC"))->setValue(QStringLiteral("COLSDE33XXX"));
    m.cdsLogin->fieldByName(QStringLiteral("IBAN"))->setValue(QStringLiteral("DE12370501980012345678"));
    m.cdsLogin->post();
    // Writes every dataset to the temporary program folder, so the windows created afterwards load
    // this sample data.
    SaveAllData();
}

// Runs ms/10 rounds of event processing plus a 10 ms sleep: the default 150 gives 15 rounds;
// values under 10 do no round at all.
void warte(int ms = 150) {
    // Lets the window system map and paint the windows before they are captured.
    for (int i = 0; i < ms / 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// Makes a tab title usable in a file name: lowercase umlauts and ß are spelled out, '&' (the
// shortcut marker) is dropped, every other non-alphanumeric becomes '_' and trailing '_' are cut.
// "Konten & Vermögen" gives "Konten__Vermoegen".
QString dateiTeil(QString text) {
    text.replace(QStringLiteral("ä"), QStringLiteral("ae")).replace(QStringLiteral("ö"), QStringLiteral("oe"));
    text.replace(QStringLiteral("ü"), QStringLiteral("ue")).replace(QStringLiteral("ß"), QStringLiteral("ss"));
    text.remove(QLatin1Char('&'));
    QString r;
    for (const QChar c : text)
        r += c.isLetterOrNumber() ? c : QLatin1Char('_');
    while (r.endsWith(QLatin1Char('_')))
        r.chop(1);
    return r;
}

// The list written by the button "Liste ausdrucken", rendered by LibreOffice in a
// private profile as the PNG of its first page.
bool speichereListe(TForm4 *haupt, const QString &pfad) {
    // Button2 is looked up by object name; if it is renamed, the run stops with an error instead
    // of writing nothing.
    QPushButton *knopf = haupt->findChild<QPushButton *>(QStringLiteral("Button2"));
    if (!knopf)
        throw AppError(QStringLiteral("Button2 wurde nicht gefunden."));
    knopf->click();
    // QDir::Time sorts newest first, so first() is the list just written by the click.
    const QFileInfoList listen =
        QDir(DokumentAblage()).entryInfoList({QStringLiteral("*.odt")}, QDir::Files, QDir::Time);
    if (listen.isEmpty())
        throw AppError(QStringLiteral("Die Liste wurde nicht geschrieben."));
    const QString office = BA_FindLibreOfficeExe();
    // A missing LibreOffice is reported but not counted as a failure here, unlike
    // dokumentAlsBilder.
    if (office.isEmpty()) {
        std::printf("LibreOffice fehlt: keine PNG der Liste\n");
        return true;
    }
    // LibreOffice makes a PDF of it, pdftoppm the PNG of its first page.
    QTemporaryDir arbeit;
    // Unlike fuehreAus, a failure throws with the program's stderr. waitForFinished also returns
    // false when the program never started.
    const auto lauf = [](const QString &programm, const QStringList &argumente) {
        QProcess p;
        p.start(programm, argumente);
        if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw AppError(programm + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()));
    };
    lauf(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(arbeit.path() + "/profil").toString(),
                  QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                  QStringLiteral("pdf"), QStringLiteral("--outdir"), arbeit.path(), listen.first().absoluteFilePath()});
    const QString pdf = arbeit.path() + QLatin1Char('/') + listen.first().completeBaseName() + QStringLiteral(".pdf");
    QString ziel = pfad;
    // pfad ends in ".png"; with -singlefile pdftoppm writes exactly the stem plus ".png", e.g.
    // "out/09_Liste_ausdrucken" gives "out/09_Liste_ausdrucken.png" of page one only.
    ziel.chop(4); // pdftoppm adds ".png"
    lauf(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                                      QStringLiteral("-singlefile"), pdf, ziel});
    // Success is judged by the PNG being there, not only by pdftoppm's exit code.
    const bool ok = QFile::exists(pfad);
    std::printf("%s %s\n", ok ? "gespeichert:" : "FEHLER beim Speichern:", qPrintable(pfad));
    return ok;
}

bool speichere(QWidget *w, const QString &pfad) {
    // grab() paints the widget with its children into a pixmap, so the window must be shown and
    // painted first (see warte).
    const bool ok = w->grab().save(pfad, "PNG");
    std::printf("%s %s\n", ok ? "gespeichert:" : "FEHLER beim Speichern:", qPrintable(pfad));
    return ok;
}

// The accounting report and the account self-management declaration of a sample
// ward, written by the real commands and rendered page by page.
bool finanzDokumente(TForm4 *haupt, const QString &ausgabe, int nummer) {
    // The ODTs and the PDFs made from them stay in this temporary folder and vanish on return.
    QTemporaryDir arbeit;
    if (!arbeit.isValid())
        return false;
    RecordingFileDialogs dialoge;
    RecordingShell shell; // the documents are rendered here, not opened
    // Makes the sample ward current before the two commands run; without it they would work on
    // whichever ward is selected.
    if (!DataModule3->cdsBetreute->locate(QStringLiteral("Nachname"), QStringLiteral("Mustermann")))
        throw AppError(QStringLiteral("Die Beispielperson Mustermann fehlt."));
    const QString bericht = arbeit.filePath(QStringLiteral("Rechnungslegung.odt"));
    const QString erklaerung = arbeit.filePath(QStringLiteral("Konto_Selbstverwaltung.odt"));
    // The answers are queued in the order the commands ask: the report path first for
    // Button7Click, then the declaration path for KontoSelbstverwaltung1Click.
    dialoge.answers.enqueue(bericht);
    dialoge.answers.enqueue(erklaerung);
    haupt->Button7Click();
    haupt->KontoSelbstverwaltung1Click();
    // The numbers are zero-padded to two digits, e.g. 12 gives "12_Rechnungslegung" and
    // "13_Konto_Selbstverwaltung".
    bool ok = dokumentAlsBilder(bericht, arbeit.path(),
                                ausgabe + QStringLiteral("/%1_Rechnungslegung").arg(nummer, 2, 10, QLatin1Char('0')));
    ok &= dokumentAlsBilder(erklaerung, arbeit.path(),
                            ausgabe + QStringLiteral("/%1_Konto_Selbstverwaltung").arg(nummer + 1, 2, 10, QLatin1Char('0')));
    return ok;
}

// ---- the guardian's first year, through the windows

// Types text key by key, also letters beyond ASCII, and finishes with Return, which
// writes the value as leaving the box does.
void tippe(QWidget *w, const QString &text) {
    // Selecting all first makes the typed text replace what the box held.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
    for (const QChar c : text) {
        // ASCII goes through keyClick; anything else, such as "ö", is sent as a key event carrying
        // the text, since there is no plain key for it.
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(w, Qt::Key_Return);
}

template <typename T>
T *kind(QObject *eltern, const char *name) {
    // A null parent is handled like a missing child: both throw with the object name.
    T *w = eltern ? eltern->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!w)
        throw AppError(QStringLiteral("%1 wurde nicht gefunden.").arg(QString::fromLatin1(name)));
    return w;
}

// The writable box of the main window bound to `feld` of `quelle`, on the tab shown.
DBEdit *feldIn(QWidget *fenster, DataSource *quelle, const char *feld) {
    // The first match is returned. The visibility test keeps only the box on the current tab when
    // several tabs bind the same field; read-only boxes are skipped because typing would not
    // change them.
    for (DBEdit *e : fenster->findChildren<DBEdit *>())
        if (e->dataSource() == quelle && e->dataField() == QLatin1String(feld) && !e->link().controlReadOnly() &&
            e->isVisible())
            return e;
    throw AppError(QStringLiteral("Kein Eingabefeld für %1.").arg(QString::fromLatin1(feld)));
}

// A new record on tab `seite`: "+" in the navigator, typed into the boxes, posted.
void neuerSatz(QTabWidget *tabs, int seite, const char *navigator, DataSource *quelle,
               const QList<std::pair<const char *, QString>> &werte) {
    tabs->setCurrentIndex(seite);
    // Switching tabs and waiting makes the tab's boxes visible, which feldIn requires.
    warte();
    QWidget *haupt = tabs->window();
    auto *nav = kind<DBNavigator>(haupt, navigator);
    // Insert puts the dataset into insert mode; each typed value ends with Return, so it is
    // written to the record before Post.
    nav->trigger(DBNavigator::Insert);
    for (const auto &[feld, wert] : werte)
        tippe(feldIn(haupt, quelle, feld), wert);
    nav->trigger(DBNavigator::Post);
    // If Post did not take effect (a rejected value, say), the dataset stays in edit or insert
    // mode and the run stops here.
    if (quelle->dataSet()->state() != DatasetState::Browse)
        throw AppError(QStringLiteral("Der neue Datensatz wurde nicht gespeichert."));
}

// From an empty data folder: login, profile, a ward with court and appointment, two
// accounts with "+", the statement imported (the booking before the appointment left
// out), categories, the withdrawal into the cash book, "Aus Buchungen übernehmen" and
// the accounting report; the pictures numbered from `nummer`.
bool ersterJahreslauf(const QString &ausgabe, int nummer, KonsolenMeldungen &meldungen, KonsolenShell &shell) {
    // A second, empty temporary program folder, separate from the sample one, so this walk starts
    // as a first start with no data.
    QTemporaryDir programm;
    if (!programm.isValid())
        return false;
    setProgrammOrdnerForTesting(programm.path());
    SetzePdfMitspeichern(false);
    gLoadAllDataAttempted = false;
    bool ok = true;
    // Each picture takes the current number and increments it, e.g. nummer 14 gives
    // "14_Jahreslauf_Profil.png" and the next picture 15.
    const auto bild = [&](QWidget *w, const QString &name) {
        warte(300);
        ok &= speichere(w, ausgabe + QStringLiteral("/%1_Jahreslauf_%2.png").arg(nummer++, 2, 10, QLatin1Char('0')).arg(name));
    };
    const KuravioFenster f = ErzeugeFenster();
    f.form1->show();
    warte(400);
    // The first start makes the login, the second click uses it.
    meldungen.antworten.enqueue(true);
    for (int i = 0; i < 2; ++i) {
        kind<QLineEdit>(f.form1, "Edit1")->setText(kBenutzer);
        kind<QLineEdit>(f.form1, "Edit2")->setText(kPasswort);
        kind<QPushButton>(f.form1, "Button1")->click();
    }
    if (!f.form4 || !f.form4->isVisible())
        throw AppError(QStringLiteral("Die erste Anmeldung hat das Hauptfenster nicht geöffnet."));
    f.form4->resize(1280, 800);

    f.form4->Profil1Click();
    warte(300);
    tippe(kind<DBEdit>(f.form2, "DBEditVorname"), QStringLiteral("Berta"));
    tippe(kind<DBEdit>(f.form2, "DBEditNachname"), QStringLiteral("Betreuer"));
    bild(f.form2, QStringLiteral("Profil"));
    kind<QPushButton>(f.form2, "Button1")->click();

    TDataModule3 *m = f.dataModule;
    auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
    // Tab 0 holds the wards, tab 1 the court; the dates are typed in the dd.MM.yyyy form of the
    // German locale set in main.
    neuerSatz(tabs, 0, "DBNavigator1", m->dsBetreute,
              {{"Vorname", QStringLiteral("Erika")}, {"Nachname", QStringLiteral("Mustermann")}});
    bild(f.form4, QStringLiteral("Neue_Betreute"));
    neuerSatz(tabs, 1, "DBNavigator2", m->dsAmtsgericht,
              {{"Name", QStringLiteral("Amtsgericht Köln")}, {"NZS", QStringLiteral("52 XVII 7/26")},
               {"BetreuungSEIT", QStringLiteral("01.01.2026")}, {"BerichtVon", QStringLiteral("01.01.2026")},
               {"BerichtBis", QStringLiteral("31.12.2026")}});
    bild(f.form4, QStringLiteral("Amtsgericht"));

    // The giro account and the cash box are made with the "+" button; either failing stops the
    // walk.
    if (!kontoMitPlus(f.form4, {QStringLiteral("Girokonto"), QStringLiteral("Rentenkonto"),
                              QStringLiteral("DE89370400440532013000")}) ||
        !kontoMitPlus(f.form4, {QStringLiteral("Handkasse"), QStringLiteral("Bargeld")}))
        throw AppError(QStringLiteral("Ein Konto wurde mit „+“ nicht angelegt."));
    bild(f.form4, QStringLiteral("Konten"));

    // The statement: the preview is captured, then imported; the booking before the
    // appointment is left out at the question.
    tabs->setCurrentIndex(5);
    warte();
    RecordingFileDialogs dialoge;
    // The file dialog answers with the statement file fixed at build time.
    dialoge.answers.enqueue(QStringLiteral(KURAVIO_JAHRESLAUF_AUSZUG));
    bool vorschau = false;
    // The click below opens a modal dialog that blocks in its own event loop, so this timer
    // callback, scheduled before the click, polls every 20 ms for the dialog. It captures a
    // picture and clicks Import. It is a std::function so it can call itself, and `versuche` is
    // copied into the next timer because the current call has ended by then.
    std::function<void(int)> beiVorschau = [&](int versuche) {
        auto *d = qobject_cast<KontoauszugDialog *>(QApplication::activeModalWidget());
        if (!d && versuche > 0) {
            QTimer::singleShot(20, [&, versuche] { beiVorschau(versuche - 1); });
            return;
        }
        if (!d)
            return;
        vorschau = true;
        d->resize(1100, 700);
        bild(d, QStringLiteral("Kontoauszug_Vorschau"));
        d->ButtonImportieren->click();
    };
    // 500 tries of 20 ms give the dialog about ten seconds to appear; if it never does, `vorschau`
    // stays false and the run throws below.
    QTimer::singleShot(20, [&] { beiVorschau(500); });
    // This No answers the import's question about the booking dated before the appointment, so
    // that booking is left out.
    meldungen.antworten.enqueue(false);
    f.form4->ButtonKontoauszugImport->click();
    if (!vorschau)
        throw AppError(QStringLiteral("Die Vorschau des Kontoauszugs wurde nicht gezeigt."));

    // Categories for each booking; the withdrawal goes into the cash book.
    BuchungsZuordnungLeiste *leiste = f.form4->LeisteBuchungZuordnung;
    if (!leiste)
        throw AppError(QStringLiteral("Die Leiste der Buchungszuordnung fehlt."));
    // Each imported booking is made current by ID so the assignment bar acts on it; bookings not
    // found are skipped. processEvents lets the bar follow the new current record before it is
    // used.
    for (const akte::Buchung &b : BuchungenLesen(*m, 0)) {
        if (!m->cdsBuchgProtok->locate(QStringLiteral("ID"), b.id))
            continue;
        QCoreApplication::processEvents();
        // The cash withdrawal is marked as a transfer; the queued Yes answers the question that
        // moves it into the cash book.
        if (b.text.contains(QStringLiteral("Geldautomat"))) {
            meldungen.antworten.enqueue(true);
            leiste->CheckBuchungUmbuchung->click();
            continue;
        }
        QComboBox *wahl = leiste->ComboBuchungKategorie;
        // The category is matched by its item data: pension payments get "Rente/Pension", all
        // others rent. A missing entry makes findData return -1, which clears the selection.
        wahl->setCurrentIndex(wahl->findData(b.text.contains(QStringLiteral("Rentenkasse"))
                                                 ? QStringLiteral("Rente/Pension")
                                                 : QStringLiteral("Miete und Nebenkosten")));
        // setCurrentIndex does not emit activated, which Qt only sends on user choice, so it is
        // emitted by hand to make the bar store the category.
        emit wahl->activated(wahl->currentIndex());
    }
    bild(f.form4, QStringLiteral("Buchungsprotokoll"));

    // Tab 4 holds the accounting; the Yes answers the question of "Aus Buchungen übernehmen".
    tabs->setCurrentIndex(4);
    warte();
    meldungen.antworten.enqueue(true);
    kind<QPushButton>(f.form4, "ButtonAusBuchungen")->click();
    bild(f.form4, QStringLiteral("Rechnungslegung"));

    // The accounting report, as the court gets it.
    const QString bericht = programm.path() + QStringLiteral("/Rechnungslegung.odt");
    dialoge.answers.enqueue(bericht);
    // The console shell is set only around the command, so opening the finished report is printed
    // instead of started.
    setShellService(&shell);
    f.form4->Button7Click();
    setShellService(nullptr);
    // `nummer` already points past the last picture, so the report pages follow them.
    ok &= dokumentAlsBilder(bericht, programm.path(),
                            ausgabe + QStringLiteral("/%1_Jahreslauf_Rechnungslegung").arg(nummer, 2, 10, QLatin1Char('0')));
    // Nothing is kept: the data folder goes away with the temporary directory.
    ZerstoereFenster();
    setProgrammOrdnerForTesting({});
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    // QApplication must exist before any widget or QProcess is made.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuravio"));
    // German number and date formats, which the typed dates and amounts depend on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Exactly one argument, the output folder; otherwise exit code 2.
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: kuravio-screenshots AUSGABEORDNER\n");
        return 2;
    }
    const QString ausgabe = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(ausgabe);

    InstalliereQtUebersetzungen(app);
    SetzeProgrammSchrift();
    KonsolenMeldungen meldungen;
    // Installed before any window is made, so no message box can block the run.
    setMessageService(&meldungen);

    QTemporaryDir programm;
    if (!programm.isValid()) {
        std::fprintf(stderr, "Kein temporärer Programmordner.\n");
        return 1;
    }
    setProgrammOrdnerForTesting(programm.path());
    // The asset statement goes to the documents folder: here one inside the sample folder.
    const QString dokumente = programm.path() + QStringLiteral("/Dokumente");
    QDir().mkpath(dokumente);
    QDir().mkpath(programm.path() + QStringLiteral("/config"));
    // A user-dirs.dirs in a private XDG_CONFIG_HOME sets the documents folder, from which Qt
    // derives the documents location on Linux, to a folder inside the temporary program folder.
    QFile dirs(programm.path() + QStringLiteral("/config/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(dokumente).toUtf8());
    dirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(programm.path() + QStringLiteral("/config")));
    KonsolenShell konsolenShell;

    // Cleared by any picture that fails and by any exception; decides the exit code.
    bool alleGespeichert = true;
    try {
        {
            // The first start on an empty data folder: the login window with its hint.
            const KuravioFenster leer = ErzeugeFenster();
            leer.form1->show();
            warte(400);
            alleGespeichert &= speichere(leer.form1, ausgabe + QStringLiteral("/00_Erster_Start.png"));
            ZerstoereFenster();
        }
        legeBeispieldatenAn();
        // The documents are rendered below from their ODT; no PDF is made beside them.
        SetzePdfMitspeichern(false);

        const KuravioFenster f = ErzeugeFenster();
        f.form1->show();
        warte(400);
        alleGespeichert &= speichere(f.form1, ausgabe + QStringLiteral("/01_Anmeldung.png"));

        // The login is expected to open the main window synchronously, so it is checked right
        // after the click.
        f.form1->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(kBenutzer);
        f.form1->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(kPasswort);
        f.form1->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        if (!f.form4 || !f.form4->isVisible())
            throw AppError(QStringLiteral("Die Anmeldung hat das Hauptfenster nicht geöffnet."));

        QTabWidget *tabs = f.form4->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        if (!tabs)
            throw AppError(QStringLiteral("PageControl1 wurde nicht gefunden."));
        // A small notebook screen and a common desktop screen; the small one keeps the
        // plain file names.
        for (const QSize groesse : {QSize(1280, 800), QSize(1920, 1080)}) {
            const QString zusatz = groesse.width() == 1280
                                       ? QString()
                                       : QStringLiteral("_%1x%2").arg(groesse.width()).arg(groesse.height());
            f.form4->resize(groesse);
            warte(400);
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                warte();
                alleGespeichert &= speichere(f.form4, ausgabe + QStringLiteral("/%1_Hauptfenster_%2%3.png")
                                                                .arg(i + 2, 2, 10, QLatin1Char('0'))
                                                                .arg(dateiTeil(tabs->tabText(i)), zusatz));
            }
        }
        // Back to the small size so the later pictures match the plain file names.
        f.form4->resize(1280, 800);
        // Numbering after the tabs: profile at count+2, list at count+3; with six tabs 08 and 09.
        alleGespeichert &= speichereListe(f.form4, ausgabe + QStringLiteral("/%1_Liste_ausdrucken.png")
                                                                          .arg(tabs->count() + 3, 2, 10, QLatin1Char('0')));
        tabs->setCurrentIndex(0);

        f.form4->Profil1Click();
        warte(400);
        if (!f.form2 || !f.form2->isVisible())
            throw AppError(QStringLiteral("Das Profilfenster wurde nicht gezeigt."));
        alleGespeichert &= speichere(f.form2, ausgabe + QStringLiteral("/%1_Profil.png").arg(tabs->count() + 2, 2, 10,
                                                                                          QLatin1Char('0')));
        f.form2->hide();

        // The two court letters of the ward shown first, as the court would get them.
        // The asset statement asks where to save it, as the accounting report does.
        const QString aufstellung = dokumente + QStringLiteral("/Kuravio/Vermoegensaufstellung.odt");
        {
            // Only one answer is queued: the expense allowance letter goes to the ward's folder
            // without asking, and the asset statement asks for a path.
            RecordingFileDialogs dialoge;
            dialoge.answers.enqueue(aufstellung);
            setShellService(&konsolenShell);
            f.form4->Aufwandspauschale1Click();
            f.form4->Button1Click();
            setShellService(nullptr);
        }
        // After the profile and the printed list.
        const int nr = tabs->count() + 4;
        // The allowance letter is found as the only ODT in the ward's folder.
        alleGespeichert &= dokumentAlsBilder(einzigesOdt(BetreutenAblage()), programm.path(),
                                             ausgabe + QStringLiteral("/%1_Aufwandspauschale").arg(nr, 2, 10, QLatin1Char('0')));
        alleGespeichert &= dokumentAlsBilder(aufstellung, programm.path(),
                                             ausgabe + QStringLiteral("/%1_Vermoegensaufstellung").arg(nr + 1, 2, 10, QLatin1Char('0')));
        // The finance documents take nr+2 and nr+3, so the first-year walk starts at nr+4.
        alleGespeichert &= finanzDokumente(f.form4, ausgabe, nr + 2);
        ZerstoereFenster();
        alleGespeichert &= ersterJahreslauf(ausgabe, nr + 4, meldungen, konsolenShell);
    } catch (const std::exception &e) {
        // Any std::exception ends the run here with its text; the pictures saved so far remain.
        std::fprintf(stderr, "Fehler: %s\n", qPrintable(failureText(e)));
        alleGespeichert = false;
    }
    // Nothing is saved: the sample folder goes away with the temporary directory.
    ZerstoereFenster();
    setMessageService(nullptr);
    setProgrammOrdnerForTesting({});
    // Exit code 0 only if every picture and document was saved.
    return alleGespeichert ? 0 : 1;
}
