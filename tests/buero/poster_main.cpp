// Another program of the office for the tests: connects with the given connection
// text and office key (hex), loads what its person may see, posts a new ward with
// the given surname and prints: the number of wards it saw, whether the ward with the
// given key was "sichtbar" or "unsichtbar", and the new ward's key.
#include "buero/buerodatenhaltung.h"
#include "buero/verbindung.h"
#include "dataset/dataset.h"
#include "store/datamodule.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5)
        return 2;
    try {
        TDataModule3 modul;
        buero::BueroDatenhaltung haltung(std::make_unique<buero::PgVerbindung>(a[1]), modul, QByteArray::fromHex(a[2].toLatin1()));
        haltung.ladeAlles();
        const int gesehen = modul.cdsBetreute->recordCount();
        const bool sichtbar = modul.cdsBetreute->locate(QStringLiteral("BetreuteID"), a[4].toLongLong());
        modul.cdsBetreute->append();
        modul.cdsBetreute->fieldByName(QStringLiteral("Nachname"))->setValue(a[3]);
        modul.cdsBetreute->post();
        if (haltung.hatUngesendetes())
            return 3;
        std::printf("%d %s %lld\n", gesehen, sichtbar ? "sichtbar" : "unsichtbar",
                    modul.cdsBetreute->fieldByName(QStringLiteral("BetreuteID"))->asLargeInt());
        return 0;
    } catch (const std::exception &e) {
        std::printf("%s\n", failureText(e).toUtf8().constData());
        return 1;
    }
}
