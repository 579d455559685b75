/*
 * Builds the exception's text once, appending the offset in hexadecimal when it is known, and
 * keeps the fault and the raw offset beside it.
 */
#include "FormatError.h"

namespace compoundfile {

namespace {

QString withOffset(const QString &message, qint64 offset)
{
    if (offset < 0)
        return message;
    return QStringLiteral("%1 (at offset 0x%2)").arg(message).arg(offset, 0, 16);
}

} // namespace

FormatError::FormatError(Fault fault, const QString &message, qint64 offset)
    : std::runtime_error(withOffset(message, offset).toStdString())
    , m_fault(fault)
    , m_offset(offset)
    , m_message(withOffset(message, offset))
{
}

} // namespace compoundfile
