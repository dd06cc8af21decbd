#pragma once
// The court's automatic confirmation of receipt of a message sent (the
// "Eingangsbestätigung" exported from the mailbox as an XML file), read for its date
// and time: the moment the message was stored on the court's receiving server. Values
// in, result out; it asks and tells nobody.
//
// Read as a file from outside: its size checked before it is read, no document type or
// entity declaration, no entity reference. The moment is taken from the first element
// or attribute named for it ("Eingangszeitpunkt", "EingangAufDemServer", …) or the first
// text labelled so ("Eingang auf dem Server: 05.05.2026 09:12:34"), written in ISO form
// ("2026-05-05T09:12:34+02:00", then given in German time) or the German way
// ("05.05.2026, 09:12 Uhr"). A day without a time is refused: the time belongs to it.
#include <QByteArray>
#include <QDateTime>
#include <QString>

constexpr qint64 kEingangsbestaetigungMaxBytes = 1000 * 1000;

// AppError with a German text naming what is refused.
QDateTime EingangsbestaetigungLesen(const QString &pfad);
// The same for the bytes of such a file; `name` names it in the texts.
QDateTime EingangsbestaetigungAusXml(const QByteArray &xml, const QString &name);
