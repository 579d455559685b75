#pragma once

#include <QString>

#include <stdexcept>

namespace runtime {

// An error raised inside a handler. Nothing in the windows catches it: the runtime shows
// its message (Simplified Chinese) in the fatal error report and ends the program.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Raised when a conversion to a fixed-width integer does not fit.
inline RuntimeError overflowError() { return RuntimeError(QStringLiteral("溢出")); }

} // namespace runtime
