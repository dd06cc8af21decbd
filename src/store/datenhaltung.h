#pragma once
// Where the case data are kept: the data folder (the default) or an office database.
// The windows, documents and computations see only the datasets of the data module;
// the one running keeping fills them and stores what changed, and nobody else needs
// to know which one it is.
#include <QString>
#include <QStringList>

#include <memory>

class Datenhaltung {
public:
    virtual ~Datenhaltung() = default;
    // How the profile and the status bar name it.
    virtual QString bezeichnung() const = 0;
    // Fills every dataset of the data module; a failure is told per dataset and the
    // others still load. Shows nothing: returns the texts the window shows.
    virtual QStringList ladeAlles() = 0;
    // Stores what changed. False, with one text per failure in `fehler`, when
    // something could not be stored. Shows nothing.
    virtual bool speichereAlles(QStringList &fehler) = 0;
};

// The data folder: the files of the datasets, loaded and written whole.
class Datenordner final : public Datenhaltung {
public:
    QString bezeichnung() const override;
    QStringList ladeAlles() override;
    bool speichereAlles(QStringList &fehler) override;
};

// The keeping of this run: the data folder unless another one was set.
Datenhaltung &AktiveDatenhaltung();
// Sets the keeping of this run; null returns to the data folder.
void SetzeDatenhaltung(std::unique_ptr<Datenhaltung> haltung);
