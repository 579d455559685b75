// The file:// URIs of raw path bytes, read back by Qt's own URL parser.

#include "text/FileUris.h"
#include "QtCodePage936.h"

#include <QTest>
#include <QUrl>

class TestFileUris : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one raw path in bytes: plain ASCII, UTF-8, code page 936, bytes that decode in
    // no encoding, and characters that URIs reserve for their own syntax.
    void uriOfRawBytes_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain") << QByteArray("/music/a.mp3");
        QTest::newRow("UTF-8") << QString("/音乐/歌 1.mp3").toUtf8();
        QTest::newRow("code page 936") << "/m/" + codePage936("侠客行.mp3");
        QTest::newRow("no encoding") << QByteArray("/m/\xFF\xFE\x80.mp3");
        QTest::newRow("characters URIs reserve") << QByteArray("/m/a#b?c%d&e;f=g+h[i]'j\"k.mp3");
    }

    void uriOfRawBytes()
    {
        QFETCH(QByteArray, path);
        const QByteArray uri = text::fileUri(path);
        // In StrictMode QUrl rejects stray characters and bad percent escapes, so an invalid URL
        // means fileUri left a byte unescaped.
        const QUrl url = QUrl::fromEncoded(uri, QUrl::StrictMode);
        // On failure the produced URI is printed, showing which byte went wrong.
        QVERIFY2(url.isValid(), uri.constData());
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QVERIFY(url.host().isEmpty());
        // Undoing the percent-encoding of the path and comparing the result byte for byte checks
        // that no byte was lost or re-encoded.
        QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), path);
        QCOMPARE(text::localFilePath(uri), std::optional<QByteArray>(path));
    }
};

QTEST_GUILESS_MAIN(TestFileUris)
#include "tst_fileuris.moc"
