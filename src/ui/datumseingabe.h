#pragma once
// Dates as a guardian types them: "10.12.26" means 10.12.2026. Two-digit years up to
// ten years ahead of the current year belong to this century, all others to the last
// one, so that birthdays ("3.4.41") and coming court dates ("1.2.30") both come out
// right. The four-digit form is what the field then holds and shows.
#include <QString>

class Field;

// The four-digit year of a two-digit year `jahr` (0..99), seen from `heute` (e.g. 2026).
int JahrAusZweiStellen(int jahr, int heute);
// The text with a two-digit year of a leading "d.m.yy" widened to four digits
// ("10.12.26 14:30" -> "10.12.2026 14:30"); any other text comes back unchanged.
QString DatumMitVollemJahr(const QString &text, int heute);
QString DatumMitVollemJahr(const QString &text); // seen from today's date

// Writes a typed text into a field as the data-aware controls do. Date fields take
// two-digit years as above; a text that is no date is refused with a message that
// names `beschriftung`, the label the guardian sees beside the control. A value the
// record refuses (a total it would make does not fit) leaves the field as it was.
void SchreibeEingabeText(Field &field, const QString &text, const QString &beschriftung);
