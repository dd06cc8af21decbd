#pragma once
// The one look at an XML file's first bytes before it is parsed: a document type or
// entity declaration (<!DOCTYPE …>, <!ENTITY …>) before the root element means a file
// that is refused unread, so that no entity is ever expanded (files from outside: bank
// statements, the courts' messages). Byte-order mark, blanks, processing instructions
// and comments before the root are passed over.
#include <QByteArrayView>

// Whether the prolog in `anfang` (the file's first bytes) holds a declaration "<!…"
// other than a comment.
bool XmlPrologMitDeklaration(QByteArrayView anfang);
