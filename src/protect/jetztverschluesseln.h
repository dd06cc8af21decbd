#pragma once
// The command "Bankdaten jetzt verschlüsseln": rewrites the files of the four
// datasets with bank and login data in protected form at once and reports what it
// wrote. Asks first; every message goes through messages().

void BankdatenJetztVerschluesseln();
