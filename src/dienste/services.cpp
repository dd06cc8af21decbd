#include "services.h"

namespace {

class SilentMessages final : public MessageService {
public:
    void showMessage(const QString &) override {}
    void showError(const QString &) override {}
    void showBox(const QString &, const QString &, MsgIcon, bool) override {}
    bool askYesNo(const QString &, const QString &, MsgIcon) override { return false; }
};

class InertShell final : public ShellService {
public:
    bool openFile(const QString &) override { return false; }
    bool openUrl(const QString &) override { return false; }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    void setClipboardText(const QString &) override {}
};

SilentMessages g_silentMessages;
InertShell g_inertShell;
MessageService *g_messages = nullptr;
ShellService *g_shell = nullptr;

} // namespace

MessageService &messages() { return g_messages ? *g_messages : g_silentMessages; }
void setMessageService(MessageService *service) { g_messages = service; }
ShellService &shell() { return g_shell ? *g_shell : g_inertShell; }
void setShellService(ShellService *service) { g_shell = service; }
