// Contact, web and AI-prompt commands of the main window.
#include "form4.h"

void TForm4::Downloads1Click() {}

void TForm4::ChatGPTPrompt1Click() {}

void TForm4::AIPromterstellen1Click() { ChatGPTPrompt1Click(); }

void TForm4::AIVerbinden1Click() {}

void TForm4::ePorto1Click() {}

void TForm4::Button3Click() {}

void TForm4::Button4Click() {}

void TForm4::Button5Click() {}
