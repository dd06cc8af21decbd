#pragma once
// The command "Bankdaten jetzt verschlüsseln": rewrites the files of the four
// datasets with bank and login data in protected form at once and reports what it
// wrote. Asks first; every message goes through messages(). It sits beside the
// windows that call it, above the store it writes through.

void BankdatenJetztVerschluesseln();
