#pragma once

// Code page 936 for the tests, through Qt's own converter (GB18030): the program converts
// with the C library's, so each holds the other to the same bytes.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>

// The code page 936 bytes of a text.
inline QByteArray codePage936(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The text of code page 936 bytes.
inline QString fromCodePage936(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

// Whether the text converts to GB 2312, the code page 936 subset that every system has,
// without loss (Qt has no GB 2312 converter of its own).
inline bool inGb2312(const QString &text)
{
    iconv_t cd = iconv_open("GB2312", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray in(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray out(in.size() * 2 + 4, '\0');
    char *ip = in.data();
    size_t il = size_t(in.size());
    char *op = out.data();
    size_t ol = size_t(out.size());
    const size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return rc != size_t(-1) && il == 0;
}
