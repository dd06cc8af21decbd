// Contact, web and AI-prompt commands of the main window.
#include "form4.h"

#include "ui/dbcontrols.h"
#include "views/kiprompt.h"
#include "views/kontaktaktionen.h"

void TForm4::Downloads1Click() { OeffneDownloadsOrdner(); }

void TForm4::ChatGPTPrompt1Click() { ChatGPTPromptErstellen(); }

void TForm4::AIPromterstellen1Click() { ChatGPTPrompt1Click(); }

void TForm4::AIVerbinden1Click() { OeffneKiChat(); }

void TForm4::ePorto1Click() { OeffnePortoSeite(); }

void TForm4::Button3Click() { OeffneEinrichtungsAdresse(DBEdit34->text()); }

void TForm4::Button4Click() { OeffneOnlineBanking(DBEdit44->text()); }

void TForm4::Button5Click() { SchreibeMailAnEinrichtung(DBEdit33->text()); }
