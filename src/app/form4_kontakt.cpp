// Contact, web and AI-prompt commands of the main window.
#include "form4.h"

#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "ui/dbcontrols.h"
#include "views/kiprompt.h"
#include "views/kontaktaktionen.h"

namespace {

// What a command had to tell, one box each in turn.
void zeige(const QStringList &meldungen) {
    for (const QString &text : meldungen)
        messages().showMessage(text);
}

// The question for the mail program when none is found.
QString thunderbirdErfragen() { return fileDialogs().openFileName(Mail_ThunderbirdAnfrage()); }

} // namespace

void TForm4::Downloads1Click() { zeige(OeffneDownloadsOrdner()); }

void TForm4::ChatGPTPrompt1Click() { messages().showMessage(ChatGPTPromptErstellen().meldung); }

void TForm4::AIPromterstellen1Click() { ChatGPTPrompt1Click(); }

void TForm4::AIVerbinden1Click() { zeige(OeffneKiChat()); }

void TForm4::ePorto1Click() { zeige(OeffnePortoSeite()); }

void TForm4::Button3Click() { zeige(OeffneEinrichtungsAdresse(DBEdit34->text())); }

void TForm4::Button4Click() { zeige(OeffneOnlineBanking(DBEdit44->text())); }

void TForm4::Button5Click() { zeige(SchreibeMailAnEinrichtung(DBEdit33->text(), thunderbirdErfragen)); }
