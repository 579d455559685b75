// File names as the lists show them and as they lead back to the disk: each row makes real
// files, named by their bytes, in a private folder, and opens what the text resolves to. The
// GB18030 bytes come from Qt's converter, the program's from the C library's.

#include "text/FileNames.h"
#include "text/FileUris.h"
#include "NamedFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

QByteArray gb18030(const char *text)
{
    return codePage936(QString::fromUtf8(text));
}

// What the file at these bytes holds; empty when there is none.
QByteArray contentAt(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? QByteArray(buffer, got) : QByteArray();
}

// Makes each relative path under the root, folders included; a file holds its own path's
// bytes, so reading it back says which one was opened.
void makeFiles(const QByteArray &root, const QList<QByteArray> &paths)
{
    for (const QByteArray &path : paths) {
        const QList<QByteArray> names = path.split('/');
        QByteArray folder = root;
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            folder += '/' + names[i];
            QVERIFY2(::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST, folder.constData());
        }
        writeNamed(root + '/' + path, path);
    }
}

} // namespace

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void nameReadsAsText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << utf8("a b.mp3") << QStringLiteral("a b.mp3");
        QTest::newRow("valid UTF-8") << utf8("歌 1.mp3") << QStringLiteral("歌 1.mp3");
        QTest::newRow("valid GB18030") << gb18030("侠客行.mp3") << QStringLiteral("侠客行.mp3");
        QTest::newRow("GB18030 four-byte form") << gb18030("𠀀.mp3") << QStringLiteral("𠀀.mp3");
        QTest::newRow("neither: each stray byte kept")
            << QByteArray("a\xFF\xFE" "b\x80.mp3")
            << QString::fromUtf16(u"a\xDCFF\xDCFE" "b\xDC80.mp3");
        QTest::newRow("neither: UTF-8 around a stray byte")
            << QByteArray("歌\xFF.mp3") << QString::fromUtf16(u"歌\xDCFF.mp3");
        QTest::newRow("a path: each name on its own")
            << gb18030("侠客行") + "/" + utf8("歌.mp3") << QStringLiteral("侠客行/歌.mp3");
    }

    void nameReadsAsText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(text::decodeFilePath(bytes), text);
    }

    // The text a list shows, or the same text typed back by hand, opens the file it names.
    void textOpensTheFileOnDisk_data()
    {
        QTest::addColumn<QList<QByteArray>>("onDisk");
        QTest::addColumn<QString>("path");     // as typed, under the private folder
        QTest::addColumn<QByteArray>("opens"); // the bytes it must come to

        QTest::newRow("valid UTF-8") << QList{utf8("歌.mp3")} << QStringLiteral("歌.mp3") << utf8("歌.mp3");
        QTest::newRow("valid GB18030, typed back")
            << QList{gb18030("侠客行.mp3")} << QStringLiteral("侠客行.mp3") << gb18030("侠客行.mp3");
        QTest::newRow("neither, as the list shows it")
            << QList{QByteArray("\xFF\xFE\x80.mp3")} << QString::fromUtf16(u"\xDCFF\xDCFE\xDC80.mp3")
            << QByteArray("\xFF\xFE\x80.mp3");
        QTest::newRow("both forms of one name: the UTF-8 one")
            << QList{gb18030("侠客行.mp3"), utf8("侠客行.mp3")} << QStringLiteral("侠客行.mp3")
            << utf8("侠客行.mp3");
        QTest::newRow("both forms of one name, in a GB18030 folder: the UTF-8 one")
            << QList{gb18030("武侠/侠客行.mp3"), gb18030("武侠") + "/" + utf8("侠客行.mp3")}
            << QStringLiteral("武侠/侠客行.mp3") << gb18030("武侠") + "/" + utf8("侠客行.mp3");
        QTest::newRow("GB18030 folder, UTF-8 file")
            << QList{gb18030("武侠") + "/" + utf8("歌.mp3")} << QStringLiteral("武侠/歌.mp3")
            << gb18030("武侠") + "/" + utf8("歌.mp3");
        QTest::newRow("UTF-8 folder, GB18030 file")
            << QList{utf8("武侠/") + gb18030("侠客行.mp3")} << QStringLiteral("武侠/侠客行.mp3")
            << utf8("武侠/") + gb18030("侠客行.mp3");
        QTest::newRow("nothing there: the UTF-8 form")
            << QList<QByteArray>{} << QStringLiteral("侠客行.mp3") << utf8("侠客行.mp3");
    }

    void textOpensTheFileOnDisk()
    {
        QFETCH(QList<QByteArray>, onDisk);
        QFETCH(QString, path);
        QFETCH(QByteArray, opens);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        makeFiles(root, onDisk);
        if (QTest::currentTestFailed())
            return;

        const QByteArray bytes = text::encodeFilePath(dir.path() + QLatin1Char('/') + path);
        QCOMPARE(bytes, root + '/' + opens);
        QCOMPARE(contentAt(bytes), onDisk.contains(opens) ? opens : QByteArray());
        // The folder's listing shows the file as the path was typed.
        if (onDisk.contains(opens))
            QCOMPARE(text::decodeFilePath(opens), path);
    }

    // The "both forms" case cut the other way: the GB18030 form shows as the same text as the
    // UTF-8 one beside it, which is why the text alone cannot tell them apart.
    void bothFormsShowAlike()
    {
        QCOMPARE(text::decodeFileName(gb18030("侠客行.mp3")), text::decodeFileName(utf8("侠客行.mp3")));
    }

    // A desktop names a file by a URI of its bytes (drag and drop, media controls): the text
    // made of it leads back to the same file.
    void uriLeadsToItsFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("valid UTF-8") << utf8("歌 1.mp3");
        QTest::newRow("valid GB18030") << gb18030("侠客行.mp3");
        QTest::newRow("neither") << QByteArray("\xFF\xFE\x80.mp3");
    }

    void uriLeadsToItsFile()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        makeFiles(root, {name});
        // Percent-encoded by hand, as any desktop writes it.
        const QByteArray uri = "file://" + (root + '/' + name).toPercentEncoding("/");

        const std::optional<QByteArray> bytes = text::localFilePath(uri);
        QVERIFY(bytes);
        const QByteArray opened = text::encodeFilePath(text::decodeFilePath(*bytes));
        QCOMPARE(opened, root + '/' + name);
        QCOMPARE(contentAt(opened), name);
    }
};

QTEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
