#pragma once
// The program's one exception type: a failure with a German text meant for the user.
#include <QString>
#include <stdexcept>

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The text of any exception, for the messages that show a failure text.
inline QString failureText(const std::exception &e) {
    if (auto *a = dynamic_cast<const AppError *>(&e))
        return a->text();
    return QString::fromLocal8Bit(e.what());
}
