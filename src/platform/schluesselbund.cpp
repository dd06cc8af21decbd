// libsecret first and without Qt: GLib's headers use names that Qt defines as macros.
#include <libsecret/secret.h>

#include "schluesselbund.h"

namespace protection::keyring {
namespace {

// The key belongs to this user's configuration folder: a second configuration
// (another profile, a test run) keeps a key of its own.
const SecretSchema *schema() {
    static SecretSchema *s =
        secret_schema_new("de.kuravio.Schutzschluessel", SECRET_SCHEMA_NONE, "anwendung",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "schluessel", SECRET_SCHEMA_ATTRIBUTE_STRING, "ordner",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return s;
}

} // namespace

Ergebnis lesen(const std::string &name, const std::string &ordner, std::string &wert) {
    GError *fehler = nullptr;
    gchar *gefunden = secret_password_lookup_sync(schema(), nullptr, &fehler, "anwendung", "Kuravio", "schluessel",
                                                  name.c_str(), "ordner", ordner.c_str(), nullptr);
    if (fehler) {
        g_error_free(fehler);
        if (gefunden)
            secret_password_free(gefunden);
        return Ergebnis::Fehler;
    }
    if (!gefunden)
        return Ergebnis::NichtGefunden;
    wert = gefunden;
    secret_password_free(gefunden);
    return Ergebnis::Gefunden;
}

bool schreiben(const std::string &name, const std::string &ordner, const std::string &label, const std::string &wert) {
    GError *fehler = nullptr;
    const gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), wert.c_str(), nullptr, &fehler,
                                   "anwendung", "Kuravio", "schluessel", name.c_str(), "ordner", ordner.c_str(), nullptr);
    if (fehler) {
        g_error_free(fehler);
        return false;
    }
    return ok;
}

} // namespace protection::keyring
