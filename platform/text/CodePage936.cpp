#include "CodePage936.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace text {

namespace {

// Qt's own codecs cover only the UTF forms and Latin-1; glibc's converter knows GB18030.
// A converter is opened per call: iconv state is not shared between threads.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (isValid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool isValid() const { return m_cd != iconv_t(-1); }

    // All of `in` converted; false at the first sequence that does not convert.
    bool convert(const char *in, size_t inLeft, QByteArray &out)
    {
        // Four bytes out for each byte in is enough either way (GB18030 to UTF-16 at most
        // doubles, UTF-16 to GB18030 at most doubles).
        out.resize(qsizetype(inLeft) * 4 + 4);
        char *inPtr = const_cast<char *>(in);
        char *outPtr = out.data();
        size_t outLeft = size_t(out.size());
        const size_t done = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done == size_t(-1) || inLeft != 0)
            return false;
        // Flush a shift state, if the encoding has one.
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
            return false;
        out.resize(out.size() - qsizetype(outLeft));
        return true;
    }

private:
    iconv_t m_cd;
};

} // namespace

std::optional<QString> decodeCodePage936(QByteArrayView bytes)
{
    Converter converter("UTF-16LE", "GB18030");
    QByteArray utf16;
    if (!converter.isValid() || !converter.convert(bytes.data(), size_t(bytes.size()), utf16))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

std::optional<QString> decodeUtf8OrCodePage936(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCodePage936(bytes);
}

QByteArray encodeCodePage936(QStringView text)
{
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // A lone surrogate has no GB18030 form; '?' stands for it, as Qt's encoders do.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool paired = text[i].isHighSurrogate() ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                          : text[i].isLowSurrogate()  ? i > 0 && text[i - 1].isHighSurrogate()
                                                      : true;
        if (!paired) {
            utf16[2 * i] = '?';
            utf16[2 * i + 1] = '\0';
        }
    }
    Converter converter("GB18030", "UTF-16LE");
    QByteArray out;
    if (!converter.isValid() || !converter.convert(utf16.constData(), size_t(utf16.size()), out))
        return text.toUtf8(); // not reached with glibc: GB18030 encodes all of Unicode
    return out;
}

} // namespace text
