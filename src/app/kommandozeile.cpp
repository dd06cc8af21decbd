#include "kommandozeile.h"

#include "store/datafiles.h"
#include "store/datamodule.h"
#include "dataset/ladefehler.h"
#include "dienste/services.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

// Everything the load wants to tell the user goes to the terminal; any error fails the test.
class KonsolenMeldungen final : public MessageService {
public:
    int fehler = 0;
    void showMessage(const QString &text) override { schreibe(text); }
    void showError(const QString &text) override {
        ++fehler;
        schreibe(QStringLiteral("Fehler: ") + text);
    }
    void showBox(const QString &caption, const QString &text, MsgIcon icon, bool) override {
        if (icon == MsgIcon::Error)
            ++fehler;
        schreibe(caption + QStringLiteral(": ") + text);
    }
    bool askYesNo(const QString &caption, const QString &text, MsgIcon) override {
        schreibe(caption + QStringLiteral(": ") + text + QStringLiteral(" (Nein)"));
        return false;
    }

private:
    static void schreibe(const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }
};

int Selbsttest(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kuravio"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KonsolenMeldungen meldungen;
    setMessageService(&meldungen);
    int datensaetze = 0;
    {
        TDataModule3 modul;
        for (const QString &text : LoadAllData())
            meldungen.showMessage(text);
        for (QObject *kind : modul.children())
            if (auto *dataset = qobject_cast<Dataset *>(kind)) {
                // A file that did not load is told as a message; it fails the test all the same.
                if (!LadeFehler(*dataset).isEmpty())
                    ++meldungen.fehler;
                else if (dataset->isActive())
                    datensaetze += dataset->recordCount();
            }
    }
    setMessageService(nullptr);
    QTextStream(stdout) << QStringLiteral("Kuravio %1: Datenordner %2, %3 Datensätze geladen, %4 Fehler\n")
                               .arg(QStringLiteral(KURAVIO_VERSION), DataDir())
                               .arg(datensaetze)
                               .arg(meldungen.fehler);
    return meldungen.fehler == 0 ? 0 : 1;
}

} // namespace

std::optional<int> KuravioKommandozeile(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Kuravio %s\n", KURAVIO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--selbsttest") == 0)
            return Selbsttest(argc, argv);
    }
    return std::nullopt;
}
