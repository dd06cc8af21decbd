// The "Kontakte" tab of the main window: a contact typed in and posted through the
// navigator, refused when it lies in the future or has negative kilometres, the grid
// and the count following the current ward, and the report entries of the menu.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
#include "documents/office.h"
#include "platform/clock.h"
#include "store/kontaktdaten.h"
#include "store/store.h"
#include "testsupport.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture: SetUp pins the clock, opens the window on a fresh data module with two wards and brings
// the "Kontakte" page to the front. The helpers find controls only inside that page and act
// through them as a user would.
class KontakteFenster : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        ohneOffice();
        // 14:00 on 05.03.2026 is "now", so the refused case's 06.03.2026 is one day ahead, while
        // 01.03 and 04.03 lie before it.
        setClockForTesting(QDateTime(QDate(2026, 3, 5), QTime(14, 0)));
        modul = new TDataModule3;
        KontakteDataset(*modul)->createDataSet();
        oeffnen();
        // Two wards, Anna Albers and Anna Zander. first() then makes Albers current: she is the
        // ward the report messages name and the one that gets the contact, while last() later
        // selects the other, empty ward.
        for (const char *name : {"Albers", "Zander"}) {
            Dataset *b = modul->cdsBetreute;
            b->append();
            b->fieldByName("Vorname")->setValue(QString("Anna"));
            b->fieldByName("Nachname")->setValue(QString::fromLatin1(name));
            b->post();
        }
        modul->cdsBetreute->first();
        tabs = form->findChild<QTabWidget *>("PageControl1");
        seite = form->findChild<QWidget *>("TabSheetKontakte");
        ASSERT_NE(seite, nullptr);
        tabs->setCurrentWidget(seite);
    }
    template <class T>
    T *control(const char *name) {
        // Searched only below the page, so a control of the same name on another tab is not found.
        // A miss records a non-fatal failure naming the control and still returns the null
        // pointer.
        T *c = seite->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void knopf(DBNavigator::Button b) { control<DBNavigator>("DBNavigatorKontakte")->button(b)->click(); }
    // selectAll before the key clicks makes the typed text replace what the field held instead of
    // being added to it.
    static void tippe(QLineEdit *e, const QString &text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // "+" , the typed date, kind and kilometres, then "✔".
    void erfasse(const QString &zeitpunkt, const QString &km, int art = 0) {
        knopf(DBNavigator::Insert);
        tippe(control<DBEdit>("DBEditKontakteZeitpunkt"), zeitpunkt);
        auto *artWahl = control<DBComboBox>("DBComboBoxKontakteArt");
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // next line emits it by hand.
        artWahl->setCurrentIndex(art);
        emit artWahl->activated(art); // as the guardian's choice does
        tippe(control<DBEdit>("DBEditKontakteMitWem"), "Heimleitung");
        tippe(control<DBEdit>("DBEditKontakteKilometer"), km);
        knopf(DBNavigator::Post);
    }
    QString titel() const { return tabs->tabText(tabs->indexOf(seite)); }
    // Row count of the grid's model, which holds only the current ward's contacts.
    int zeilen() { return control<DBGrid>("DBGridKontakte")->model()->rowCount(); }

    RecordingShell shell;
    RecordingFileDialogs dialoge;
    QTabWidget *tabs = nullptr;
    QWidget *seite = nullptr;
};

} // namespace

TEST_F(KontakteFenster, PostedThroughTheTabRefusedWhenImpossibleAndFilteredToTheWard) {
    EXPECT_EQ(titel(), "Kontakte (0)");
    // Kind index 1 is stored as "Hausbesuch", and "12,5" with a decimal comma is stored as 12.5,
    // as the checks on the stored contact show.
    erfasse("01.03.2026 10:30", "12,5", 1);
    ASSERT_TRUE(msgs.log.isEmpty()) << msgs.texts().join('\n').toStdString();
    EXPECT_EQ(zeilen(), 1);
    EXPECT_EQ(titel(), "Kontakte (1)");
    EXPECT_EQ(control<QLabel>("LabelKontakteSeitBericht")->text(),
              "1 Kontakt seit dem letzten Bericht (noch kein Bericht als erledigt vermerkt)");
    const QVector<akte::Kontakt> gespeichert = KontakteLesen(*modul, 1);
    ASSERT_EQ(gespeichert.size(), 1);
    EXPECT_EQ(gespeichert[0].zeitpunkt, QDateTime(QDate(2026, 3, 1), QTime(10, 30)));
    EXPECT_EQ(gespeichert[0].art, "Hausbesuch");
    EXPECT_EQ(gespeichert[0].mit, "Heimleitung");
    EXPECT_EQ(gespeichert[0].kilometer, 12.5);

    struct Fall {
        const char *zeitpunkt, *km, *meldung;
    } faelle[] = {
        {"06.03.2026 09:00", "3", "Das Datum 06.03.2026 liegt in der Zukunft."},
        {"04.03.2026 09:00", "-3", "Die gefahrenen Kilometer dürfen nicht kleiner als 0 sein."},
    };
    for (const Fall &f : faelle) {
        // Cleared for each case so that exactly one error message, the refusal, is counted.
        msgs.log.clear();
        erfasse(f.zeitpunkt, f.km);
        ASSERT_EQ(msgs.log.size(), 1) << f.zeitpunkt;
        EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
        EXPECT_TRUE(msgs.log[0].text.startsWith(QString::fromUtf8(f.meldung))) << msgs.log[0].text.toStdString();
        EXPECT_EQ(KontakteDataset(*modul)->state(), DatasetState::Insert); // still there to be corrected
        // Cancel drops the refused insert, so the next case starts again from "+" and the stored
        // count stays at one.
        knopf(DBNavigator::Cancel);
    }
    EXPECT_EQ(KontakteLesen(*modul, 0).size(), 1);

    // The other ward has none; back on the first, its contact is shown again.
    modul->cdsBetreute->last();
    EXPECT_EQ(zeilen(), 0);
    EXPECT_EQ(titel(), "Kontakte (0)");
    modul->cdsBetreute->first();
    EXPECT_EQ(zeilen(), 1);
    EXPECT_EQ(titel(), "Kontakte (1)");
}

TEST_F(KontakteFenster, ReportEntriesSayWhatTheCaseLacks) {
    form->findChild<QAction *>("Jahresbericht1")->trigger();
    form->findChild<QAction *>("Anfangsbericht1")->trigger();
    // One message per menu entry, since Albers has no court record.
    ASSERT_EQ(msgs.log.size(), 2);
    EXPECT_EQ(msgs.log[0].text, "Der Jahresbericht wurde nicht erstellt.\n\nFür Anna Albers ist keine Gerichtsakte "
                                "erfasst (Reiter „Amtsgericht“).");
    EXPECT_TRUE(msgs.log[1].text.startsWith("Der Anfangsbericht wurde nicht erstellt.")) << msgs.log[1].text.toStdString();
}
