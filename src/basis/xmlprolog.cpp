#include "basis/xmlprolog.h"

#include <cstring>

bool XmlPrologMitDeklaration(QByteArrayView anfang) {
    qsizetype i = anfang.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const auto weiterNach = [&](const char *ende) {
        const qsizetype at = anfang.indexOf(ende, i);
        i = at < 0 ? anfang.size() : at + qsizetype(std::strlen(ende));
    };
    while (i < anfang.size()) {
        const char c = anfang.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            ++i;
        else if (anfang.sliced(i).startsWith("<?"))
            weiterNach("?>");
        else if (anfang.sliced(i).startsWith("<!--"))
            weiterNach("-->");
        else
            return anfang.sliced(i).startsWith("<!");
    }
    return false;
}
