#pragma once
// Environment variables set for a scope.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

namespace testsupport {

// Sets (or, with a null value, removes) environment variables for its lifetime and
// puts the old values back at the end.
class Umgebung {
public:
    explicit Umgebung(const QList<QPair<const char *, QByteArray>> &werte) {
        for (const auto &[name, wert] : werte) {
            m_alt.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (wert.isNull())
                qunsetenv(name);
            else
                qputenv(name, wert);
        }
    }
    ~Umgebung() {
        for (const Alt &a : m_alt) {
            if (a.gesetzt)
                qputenv(a.name, a.wert);
            else
                qunsetenv(a.name);
        }
    }
    Umgebung(const Umgebung &) = delete;
    Umgebung &operator=(const Umgebung &) = delete;

private:
    struct Alt {
        const char *name;
        QByteArray wert;
        bool gesetzt;
    };
    QList<Alt> m_alt;
};

} // namespace testsupport
