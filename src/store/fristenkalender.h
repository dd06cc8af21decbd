#pragma once
// The deadlines in the guardian's calendar: every open statutory deadline of the
// deadline list and every key date of a court record ("Stichtag") as an iCalendar
// file (RFC 5545) that a calendar program or a phone subscribes to. Each deadline is
// one all-day event with a UID that stays the same from save to save (a moved
// deadline moves its event), with reminders a week and a day before. A fee claim
// cannot be made before its day: it is reminded on that day only.
//
// The file holds no bank data and names a ward only by initials and file number,
// unless the guardian switches the names on. It is rewritten, owner-only and in one
// step, at each save of all data, when the guardian has chosen a place for it.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

struct KalenderTermin {
    QString uid;
    QDate datum;
    QString titel;        // SUMMARY
    QString beschreibung; // DESCRIPTION; line breaks allowed
    bool nurAmTag = false; // one reminder on the day itself instead of a week and a day before
};

// ---- the format
// TEXT escaped: backslash, semicolon and comma with a backslash, every line break as
// "\n"; other control characters dropped.
QString KalenderTextMaskiert(const QString &text);
// The whole calendar: VCALENDAR with one VEVENT per entry (all-day DATE values, two
// VALARMs a week and a day before, or one on the morning of the day), stamped
// `stempel` (UTC). Each content line is folded after 75 octets, continuation lines
// starting with one blank, never inside a UTF-8 character; every line ends in CR LF.
QByteArray KalenderText(const QList<KalenderTermin> &termine, const QDateTime &stempel);

// ---- the entries
// Every deadline of the list not marked done, and every court record's key date of a
// ward whose guardianship has not ended before it, from the program's data module.
// `mitNamen`: the ward's name in the title; otherwise initials and file number.
QList<KalenderTermin> KalenderTermine(const QDate &heute, bool mitNamen);

// ---- the guardian's choice (the data folder's settings file)
struct KalenderEinstellung {
    QString datei;         // empty: no calendar file (the default)
    bool mitNamen = false; // the ward's name instead of initials and file number
};
KalenderEinstellung KalenderEinstellungLesen();
// AppError with a German text when it cannot be stored; a relative path is refused.
void KalenderEinstellungSpeichern(const KalenderEinstellung &einstellung);

// Writes the calendar file where the guardian chose (nothing when no place is set).
// Returns the German failure text, empty when written or not wanted. Never raises.
QString FristenKalenderAktualisieren();
