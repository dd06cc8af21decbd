// The incoming post: filed owner-only with the ward under a name that follows its
// content, recorded in a file of its own that survives saving and loading, and
// refused whole (no file, no record) when something required is missing.
#include "storetest.h"

#include "basis/apperror.h"
#include "store/belege.h"
#include "store/posteingang.h"

#include <QDir>
#include <QFile>

namespace {

class Posteingang : public StoreTest {};

PostEintrag angaben(int betreuteId, QDate eingang, const QString &betreff) {
    PostEintrag e;
    e.betreuteId = betreuteId;
    e.eingang = eingang;
    e.absender = "Deutsche Rentenversicherung";
    e.traegerId = 7;
    e.betreff = betreff;
    return e;
}

TEST_F(Posteingang, FiledOwnerOnlyWithTheWardAndKeptWithItsText) {
    const PostEintrag brief =
        PostAblegen(m(), daten, angaben(4, QDate(2026, 3, 5), "Rentenbescheid"), "scan 001.PDF", "%PDF-1.7 brief");
    EXPECT_GT(brief.id, 0);
    EXPECT_EQ(brief.original, "Betreute/4/Post/2026/scan 001.pdf");
    EXPECT_EQ(testsupport::readAll(daten + brief.original), "%PDF-1.7 brief");
    EXPECT_EQ(QFile::permissions(daten + brief.original) & (QFile::ReadGroup | QFile::ReadOther), 0);
    // A second letter of the same name keeps the first; a photo gets the ending of its content.
    const PostEintrag zweiter = PostAblegen(m(), daten, angaben(4, QDate(2026, 3, 6), "Mahnung"), "scan 001.pdf",
                                            "\xFF\xD8\xFF foto");
    EXPECT_EQ(zweiter.original, "Betreute/4/Post/2026/scan 001.jpg");
    const PostEintrag dritter =
        PostAblegen(m(), daten, angaben(4, QDate(2026, 3, 6), "Mahnung"), "scan 001.pdf", "%PDF-1.7 neu");
    EXPECT_EQ(dritter.original, "Betreute/4/Post/2026/scan 001 (2).pdf");

    const PostEintrag mitText = PostTextAblegen(m(), daten, brief.id, "%PDF-1.7 pdfa", "Ihr Rentenbescheid");
    EXPECT_EQ(mitText.durchsuchbar, "Betreute/4/Post/2026/scan 001 (Text).pdf");
    EXPECT_EQ(testsupport::readAll(daten + mitText.durchsuchbar), "%PDF-1.7 pdfa");
    EXPECT_EQ(QFile::permissions(daten + mitText.durchsuchbar) & (QFile::ReadGroup | QFile::ReadOther), 0);
    // What a copy killed midway leaves goes at the next start; the letters stay.
    testsupport::writeAll(daten + "Betreute/4/Post/2026/scan 001.pdf.4xYz9a", "%PDF halb");
    EXPECT_EQ(BelegZwischendateienEntfernen(daten), 1);
    EXPECT_EQ(QDir(daten + "Betreute/4/Post/2026").entryList(QDir::Files).size(), 4);
    EXPECT_THROW(PostTextAblegen(m(), daten, 999, "%PDF-1.7", "x"), AppError);
    EXPECT_THROW(PostTextAblegen(m(), daten, brief.id, "kein pdf", "x"), AppError);

    ASSERT_TRUE(SaveAllData());
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsPosteingang.xml"));
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    const QVector<PostEintrag> post = PostDesBetreuten(m(), 4);
    ASSERT_EQ(post.size(), 3);
    EXPECT_EQ(post[0].eingang, QDate(2026, 3, 5));
    EXPECT_EQ(post[0].absender, "Deutsche Rentenversicherung");
    EXPECT_EQ(post[0].traegerId, 7);
    EXPECT_EQ(post[0].betreff, "Rentenbescheid");
    EXPECT_EQ(post[0].durchsuchbar, mitText.durchsuchbar);
    EXPECT_EQ(post[0].text, "Ihr Rentenbescheid");
    EXPECT_TRUE(PostDesBetreuten(m(), 5).isEmpty());
    EXPECT_EQ(PostDesBetreuten(m(), 0).size(), 3);
}

TEST_F(Posteingang, RefusedWholeWhenSomethingIsMissing) {
    const struct {
        const char *fall;
        PostEintrag angaben;
        QByteArray inhalt;
    } faelle[] = {
        {"ohne Betreute", angaben(0, QDate(2026, 3, 5), "Bescheid"), "%PDF-1.7"},
        {"ohne Eingangstag", angaben(4, QDate(), "Bescheid"), "%PDF-1.7"},
        {"ohne Betreff", angaben(4, QDate(2026, 3, 5), "  "), "%PDF-1.7"},
        {"kein PDF/JPEG/PNG", angaben(4, QDate(2026, 3, 5), "Bescheid"), "<html>"},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.fall);
        EXPECT_THROW(PostAblegen(m(), daten, f.angaben, "brief.pdf", f.inhalt), AppError);
    }
    // A link on the way out of the data folder: nothing written there.
    const QString fremd = testsupport::freshDir("post_fremd");
    ASSERT_TRUE(QDir().mkpath(daten + "Betreute/4"));
    ASSERT_TRUE(QFile::link(fremd, daten + "Betreute/4/Post"));
    EXPECT_THROW(PostAblegen(m(), daten, angaben(4, QDate(2026, 3, 5), "Bescheid"), "brief.pdf", "%PDF-1.7"),
                 AppError);
    EXPECT_TRUE(QDir(fremd).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(PostDesBetreuten(m(), 0).isEmpty());
}

} // namespace
