#pragma once
// The desktop's Secret Service (libsecret), reduced to what the key storage needs.
// Kept free of Qt so that GLib's headers never meet Qt's keywords.
#include <string>

namespace protection::keyring {

enum class Ergebnis { Gefunden, NichtGefunden, Fehler };

// Looks up the secret stored under `name` for the configuration folder `ordner`.
// Fehler: no Secret Service reachable, or it refused.
Ergebnis lesen(const std::string &name, const std::string &ordner, std::string &wert);
// Stores a secret under `name` (replacing one of the same name) in the default collection.
bool schreiben(const std::string &name, const std::string &ordner, const std::string &label, const std::string &wert);

} // namespace protection::keyring
