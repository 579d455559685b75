// What a drop of a file manager's URIs gives the window: the one file, or the first MP3 of
// several, as the lists would show its path, names in any encoding included.

#include "desktop/FileDropTarget.h"
#include "text/FileNames.h"
#include "NamedFiles.h"

#include <QMimeData>
#include <QTest>
#include <QWidget>

namespace {

// Percent-encodes each byte of a path except the slashes, as a file manager writes a URI, so
// non-ASCII bytes arrive as %XX sequences.
QByteArray escaped(const QByteArray &path)
{
    return path.toPercentEncoding("/");
}

} // namespace

class TestFileDropTarget : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheFileToPlay_data()
    {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QString>("chosen"); // empty: the drop is refused

        QTest::newRow("one MP3") << QByteArray("file:///music/a.mp3\r\n") << "/music/a.mp3";
        QTest::newRow("one file of another kind") << QByteArray("file:///music/notes.txt\r\n") << "/music/notes.txt";
        QTest::newRow("UTF-8 name") << "file://" + escaped("/音乐/歌.mp3") + "\r\n" << "/音乐/歌.mp3";
        // The file's name is in code page 936 bytes while the folder's name is UTF-8, yet the
        // expected text shows both parts as readable Chinese.
        QTest::newRow("code page 936 name in a UTF-8 folder")
            << "file://" + escaped("/音乐/" + codePage936("侠客行.mp3")) + "\r\n" << "/音乐/侠客行.mp3";
        // localhost counts as this machine and %20 becomes a space; the row also has no line end.
        QTest::newRow("this machine by name") << QByteArray("file://localhost/a%20b.mp3") << "/a b.mp3";
        QTest::newRow("no line end, scheme in capitals") << QByteArray("FILE:///a.mp3") << "/a.mp3";
        // The comment line and the text file are passed over, and B.MP3 wins over c.mp3 because it
        // comes first.
        QTest::newRow("several: the first MP3, letter case ignored")
            << QByteArray("# from a file manager\r\nfile:///m/notes.txt\r\nfile:///m/B.MP3\r\nfile:///m/c.mp3\r\n")
            << "/m/B.MP3";
        QTest::newRow("several with a web address") << QByteArray("https://example.org/x.mp3\r\nfile:///m/c.mp3\r\n")
                                                    << "/m/c.mp3";
        // Among several files with none matching the pattern the drop is refused, while a single
        // file of any kind is taken.
        QTest::newRow("several, no MP3") << QByteArray("file:///m/a.txt\r\nfile:///m/b.ogg\r\n") << "";
        QTest::newRow("a web address") << QByteArray("https://example.org/x.mp3\r\n") << "";
        QTest::newRow("another machine's file") << QByteArray("file://elsewhere/x.mp3\r\n") << "";
        QTest::newRow("no absolute path") << QByteArray("file:x.mp3\r\n") << "";
        QTest::newRow("a NUL byte") << QByteArray("file:///a%00b.mp3\r\n") << "";
        QTest::newRow("nothing") << QByteArray("\r\n") << "";
        // A path that exists but is a folder or a device is refused.
        QTest::newRow("a folder") << QByteArray("file:///tmp\r\n") << "";
        QTest::newRow("a device") << QByteArray("file:///dev/null\r\n") << "";
    }

    void choosesTheFileToPlay()
    {
        QFETCH(QByteArray, uriList);
        QFETCH(QString, chosen);
        QWidget window;
        // The *.mp3 pattern given here decides which of several dropped files is taken.
        const desktop::FileDropTarget target(&window, QStringLiteral("*.mp3"));
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uriList);
        // A refused drop gives an empty optional, which value_or turns into the empty string of
        // the refusing rows.
        QCOMPARE(target.chosenFile(data).value_or(QString()), chosen);
    }

    // A name in no known encoding reaches the window as text that leads back to its bytes.
    void aNameInNoEncodingKeepsItsBytes()
    {
        QWidget window;
        const desktop::FileDropTarget target(&window, QStringLiteral("*.mp3"));
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), "file:///nowhere/%FF%FE%80.mp3\r\n");
        const std::optional<QString> chosen = target.chosenFile(data);
        QVERIFY(chosen);
        // Encoding the chosen text back with the lists' file-name rule must give the very bytes of
        // the URI.
        QCOMPARE(text::encodeFilePath(*chosen), QByteArray("/nowhere/\xFF\xFE\x80.mp3"));
    }

    void refusesWhatIsNotAListOfUris()
    {
        QWidget window;
        const desktop::FileDropTarget target(&window, QStringLiteral("*.mp3"));
        QMimeData data;
        // A path given only as plain text, with no text/uri-list data, gives no file.
        data.setText(QStringLiteral("/music/a.mp3"));
        QVERIFY(!target.chosenFile(data));
    }
};

QTEST_MAIN(TestFileDropTarget)
#include "tst_filedroptarget.moc"
