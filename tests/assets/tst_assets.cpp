// Checks the built-in assets as the program holds them: the bytes of every picture, icon
// and text are parsed here by hand, so a file of the wrong format, size or length fails even
// where Qt's decoders would be lenient, and the pictures are then decoded to check that the
// painted buttons lie under their hotspots and that pressed skins differ only where they may.

#include "assets/AssetCatalog.h"
#include "Bytes.h"
#include "QtCodePage936.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QtEndian>
#include <QtTest>


using assets::Asset;

namespace {

quint16 be16(const QByteArray &b, qsizetype at) { return testbytes::be<quint16>(b, at); }
quint16 le16(const QByteArray &b, qsizetype at) { return testbytes::le<quint16>(b, at); }
quint32 le32(const QByteArray &b, qsizetype at) { return testbytes::le<quint32>(b, at); }
quint8 u8(const QByteArray &b, qsizetype at) { return quint8(b.at(at)); }

QImage decode(Asset asset)
{
    QImage image = QImage::fromData(assets::bytes(asset));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Mean of one channel over a rectangle.
double mean(const QImage &image, const QRect &r, int (*channel)(QRgb))
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += channel(image.pixel(x, y));
    return sum / (r.width() * r.height());
}

double meanLuma(const QImage &image, const QRect &r) { return mean(image, r, qGray); }

// The topic hotspots of the guide window and the play, stop and back buttons of the player.
const QRect kTopicHotspots[] = {
    {24, 112, 89, 25}, {24, 136, 89, 25}, {24, 160, 89, 25}, {24, 192, 89, 25},
    {24, 216, 89, 25}, {24, 240, 89, 25}, {24, 264, 113, 25}, {32, 296, 185, 25},
};
const QRect kTitleHotspots[] = {{544, 0, 17, 25}, {520, 8, 25, 17}, {496, 0, 25, 25}};
const QRect kPlayerButtons[] = {
    QRect(QPoint(258, 41), QPoint(373, 70)),
    QRect(QPoint(259, 83), QPoint(374, 112)),
    QRect(QPoint(261, 126), QPoint(376, 155)),
};

} // namespace

class TestAssets : public QObject
{
    Q_OBJECT

private slots:
    void jpegStructure_data();
    void jpegStructure();
    void gifStructure_data();
    void gifStructure();
    void iconStructure_data();
    void iconStructure();
    void catalogueHoldsTheCommittedFiles();

    void buttonsLieUnderTheirHotspots();
    void guidePressedSkinDiffersOnlyInTheTopicButtons();
    void playerPressedSkinDiffersOnlyInTheButtons();
    void panelBehindTheGuidePanesIsLight();

    void walkthroughLayout();
    void shortTexts_data();
    void shortTexts();
};

// JFIF 1.01, baseline, 8 bits, three components at 1x1, no restart interval, the density.
void TestAssets::jpegStructure_data()
{
    QTest::addColumn<Asset>("asset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dpi");
    QTest::newRow("GuideSkin") << Asset::GuideSkin << 570 << 379 << 96;
    QTest::newRow("GuideSkinPressed") << Asset::GuideSkinPressed << 570 << 379 << 96;
    QTest::newRow("IntroPicture") << Asset::IntroPicture << 150 << 100 << 72;
}

void TestAssets::jpegStructure()
{
    QFETCH(Asset, asset);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dpi);
    const QByteArray b = assets::bytes(asset);
    QVERIFY(b.size() > 20);
    QCOMPARE(be16(b, 0), quint16(0xFFD8));
    QCOMPARE(be16(b, 2), quint16(0xFFE0));
    QCOMPARE(b.mid(6, 5), QByteArray("JFIF\0", 5));
    QCOMPARE(u8(b, 11), quint8(1));
    QCOMPARE(u8(b, 12), quint8(1));
    QCOMPARE(u8(b, 13), quint8(1)); // dots per inch
    QCOMPARE(int(be16(b, 14)), dpi);
    QCOMPARE(int(be16(b, 16)), dpi);

    // Walk the marker segments up to the start of scan.
    qsizetype at = 2;
    int frames = 0;
    bool scan = false;
    while (at + 4 <= b.size()) {
        QCOMPARE(u8(b, at), quint8(0xFF));
        const quint8 marker = u8(b, at + 1);
        const int length = be16(b, at + 2);
        QVERIFY2(at + 2 + length <= b.size(), "segment runs past the end");
        QVERIFY2(marker != 0xDD, "restart interval defined");
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            QCOMPARE(marker, quint8(0xC0)); // baseline sequential only
            ++frames;
            QCOMPARE(u8(b, at + 4), quint8(8));
            QCOMPARE(int(be16(b, at + 5)), height);
            QCOMPARE(int(be16(b, at + 7)), width);
            QCOMPARE(u8(b, at + 9), quint8(3));
            for (int c = 0; c < 3; ++c)
                QCOMPARE(u8(b, at + 10 + 3 * c + 1), quint8(0x11));
        }
        if (marker == 0xDA) {
            scan = true;
            break;
        }
        at += 2 + length;
    }
    QVERIFY(scan);
    QCOMPARE(frames, 1);
    QCOMPARE(be16(b, b.size() - 2), quint16(0xFFD9));
    // No restart markers inside the scan either.
    for (qsizetype i = at; i + 1 < b.size(); ++i)
        if (u8(b, i) == 0xFF)
            QVERIFY2(u8(b, i + 1) < 0xD0 || u8(b, i + 1) > 0xD7, "restart marker in scan");
    QCOMPARE(decode(asset).size(), QSize(width, height));
}

// GIF89a, one 256-colour global table, one graphic control extension without transparency,
// one non-interlaced image at (0, 0) covering the picture.
void TestAssets::gifStructure_data()
{
    QTest::addColumn<Asset>("asset");
    QTest::newRow("PlayerSkin") << Asset::PlayerSkin;
    QTest::newRow("PlayerSkinPressed") << Asset::PlayerSkinPressed;
}

void TestAssets::gifStructure()
{
    QFETCH(Asset, asset);
    const QByteArray b = assets::bytes(asset);
    QVERIFY(b.size() > 13 + 768);
    QCOMPARE(b.left(6), QByteArray("GIF89a"));
    QCOMPARE(le16(b, 6), quint16(500));
    QCOMPARE(le16(b, 8), quint16(400));
    const quint8 flags = u8(b, 10);
    QVERIFY2(flags & 0x80, "no global colour table");
    QCOMPARE(flags & 0x07, 7); // 2^(7+1) = 256 colours
    qsizetype at = 13 + 768;
    int controls = 0;
    int images = 0;
    auto skipSubBlocks = [&b](qsizetype pos) {
        while (pos < b.size() && u8(b, pos) != 0)
            pos += 1 + u8(b, pos);
        return pos + 1;
    };
    while (at < b.size() && u8(b, at) != 0x3B) {
        const quint8 kind = u8(b, at);
        if (kind == 0x21) {
            const quint8 label = u8(b, at + 1);
            if (label == 0xF9) {
                ++controls;
                QCOMPARE(u8(b, at + 2), quint8(4));
                QCOMPARE(u8(b, at + 3) & 0x01, 0); // no transparent colour
                QCOMPARE(images, 0);               // it comes before the image
            }
            at = skipSubBlocks(at + 2);
        } else {
            QCOMPARE(kind, quint8(0x2C));
            ++images;
            QCOMPARE(le16(b, at + 1), quint16(0));
            QCOMPARE(le16(b, at + 3), quint16(0));
            QCOMPARE(le16(b, at + 5), quint16(500));
            QCOMPARE(le16(b, at + 7), quint16(400));
            QCOMPARE(u8(b, at + 9) & 0xC0, 0); // no local table, not interlaced
            QCOMPARE(u8(b, at + 10), quint8(8));
            at = skipSubBlocks(at + 11);
        }
    }
    QCOMPARE(controls, 1);
    QCOMPARE(images, 1);
    QCOMPARE(at, b.size() - 1); // the trailer is the last byte
    QCOMPARE(decode(asset).size(), QSize(500, 400));
}

// Icon files: every image a BITMAPINFOHEADER palette bitmap with its 1-bit AND mask.
using IconSizes = QList<QPair<int, int>>; // (size in pixels, bits per pixel)

void TestAssets::iconStructure_data()
{
    QTest::addColumn<Asset>("asset");
    QTest::addColumn<IconSizes>("images");
    QTest::newRow("IntroIcon") << Asset::IntroIcon << IconSizes{{48, 8}};
    QTest::newRow("GuideIcon") << Asset::GuideIcon << IconSizes{{32, 8}};
    QTest::newRow("PlayerIcon") << Asset::PlayerIcon << IconSizes{{32, 4}};
    QTest::newRow("TitlePointer") << Asset::TitlePointer << IconSizes{{16, 4}, {16, 8}, {32, 4}, {32, 8}};
}

void TestAssets::iconStructure()
{
    QFETCH(Asset, asset);
    QFETCH(IconSizes, images);
    const QByteArray b = assets::bytes(asset);
    QVERIFY(b.size() >= 6);
    QCOMPARE(le16(b, 0), quint16(0));
    QCOMPARE(le16(b, 2), quint16(1));
    QCOMPARE(int(le16(b, 4)), images.size());
    qsizetype expectedOffset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const auto [size, bits] = images.at(i);
        const qsizetype e = 6 + 16 * i;
        QCOMPARE(int(u8(b, e)), size);
        QCOMPARE(int(u8(b, e + 1)), size);
        QCOMPARE(int(u8(b, e + 2)), bits == 4 ? 16 : 0);
        QCOMPARE(int(le16(b, e + 6)), bits);
        const quint32 length = le32(b, e + 8);
        const quint32 offset = le32(b, e + 12);
        QCOMPARE(qsizetype(offset), expectedOffset);
        QVERIFY(offset <= quint32(b.size()) && length <= quint32(b.size()) - offset);
        QVERIFY2(b.mid(offset, 4) != QByteArray("\x89PNG"), "compressed image");
        QCOMPARE(le32(b, offset), quint32(40));
        QCOMPARE(int(le32(b, offset + 4)), size);
        QCOMPARE(int(le32(b, offset + 8)), 2 * size); // colour bits and mask
        QCOMPARE(le16(b, offset + 12), quint16(1));
        QCOMPARE(int(le16(b, offset + 14)), bits);
        QCOMPARE(le32(b, offset + 16), quint32(0)); // uncompressed
        const int xorRow = ((size * bits + 31) / 32) * 4;
        const int andRow = ((size + 31) / 32) * 4;
        QCOMPARE(qsizetype(length), qsizetype(40 + 4 * (1 << bits) + (xorRow + andRow) * size));
        expectedOffset += length;
    }
    QCOMPARE(qsizetype(b.size()), expectedOffset);
    QVERIFY(!QImage::fromData(b, "ICO").isNull());
}

// What the program embeds is exactly what the repository holds.
void TestAssets::catalogueHoldsTheCommittedFiles()
{
    const QString root = qEnvironmentVariable("WUXIA_SOURCE_DIR");
    if (root.isEmpty())
        QSKIP("WUXIA_SOURCE_DIR not set");
    for (Asset a : {Asset::IntroPicture, Asset::GuideSkin, Asset::GuideSkinPressed, Asset::PlayerSkin,
                    Asset::PlayerSkinPressed, Asset::IntroIcon, Asset::GuideIcon, Asset::PlayerIcon,
                    Asset::TitlePointer, Asset::WalkthroughText}) {
        QFile f(root + "/assets/" + assets::fileName(a));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        QVERIFY2(f.readAll() == assets::bytes(a), qPrintable(assets::fileName(a)));
    }
}

// Each hotspot covers a painted lacquer plaque: its inside is clearly red, not paper or ink.
void TestAssets::buttonsLieUnderTheirHotspots()
{
    auto isPlaque = [](const QImage &img, const QRect &r) {
        const QRect inner = r.adjusted(3, 3, -3, -3);
        const double red = mean(img, inner, qRed);
        const double green = mean(img, inner, qGreen);
        return red > green + 50 && red > 90;
    };
    const QImage guide = decode(Asset::GuideSkin);
    for (const QRect &r : kTopicHotspots)
        QVERIFY2(isPlaque(guide, r), qPrintable(QStringLiteral("topic %1,%2").arg(r.x()).arg(r.y())));
    for (const QRect &r : kTitleHotspots)
        QVERIFY2(isPlaque(guide, r.adjusted(1, 2, -1, -2)), qPrintable(QStringLiteral("title %1").arg(r.x())));
    // Between the plaques (rows 185-191) lies paper, not a plaque.
    QVERIFY(!isPlaque(guide, QRect(24, 184, 89, 10)));
    const QImage player = decode(Asset::PlayerSkin);
    for (const QRect &r : kPlayerButtons)
        QVERIFY2(isPlaque(player, r), qPrintable(QStringLiteral("player %1").arg(r.y())));
}

void TestAssets::guidePressedSkinDiffersOnlyInTheTopicButtons()
{
    const QImage normal = decode(Asset::GuideSkin);
    const QImage pressed = decode(Asset::GuideSkinPressed);
    QCOMPARE(pressed.size(), normal.size());
    // Changed pixels lie in columns 25-212, rows 112-317. The JPEG blocks on that edge
    // (8 x 8, so columns 24-215 and rows 112-319) may pick up faint ringing; everything
    // further out, the title-bar buttons included, is identical.
    const QRect changed(QPoint(25, 112), QPoint(212, 317));
    const QRect blocks(QPoint(24, 112), QPoint(215, 319));
    int ringing = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            const QRgb a = normal.pixel(x, y), b = pressed.pixel(x, y);
            if (changed.contains(x, y) || a == b)
                continue;
            QVERIFY2(blocks.contains(x, y), qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
            const int d = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            QVERIFY2(d <= 48, qPrintable(QStringLiteral("ringing of %1 at %2,%3").arg(d).arg(x).arg(y)));
            ++ringing;
        }
    }
    QVERIFY(ringing < 1000);
    // Every topic button looks pressed: darker over its hotspot.
    for (const QRect &r : kTopicHotspots) {
        const QRect inside = r.intersected(changed);
        QVERIFY2(meanLuma(pressed, inside) < meanLuma(normal, inside) - 8,
                 qPrintable(QStringLiteral("button at %1,%2").arg(r.x()).arg(r.y())));
    }
}

void TestAssets::playerPressedSkinDiffersOnlyInTheButtons()
{
    const QImage normal = decode(Asset::PlayerSkin);
    const QImage pressed = decode(Asset::PlayerSkinPressed);
    QCOMPARE(pressed.size(), normal.size());
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            bool inButton = false;
            for (const QRect &r : kPlayerButtons)
                inButton = inButton || r.contains(x, y);
            if (!inButton && normal.pixel(x, y) != pressed.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
        }
    }
    for (const QRect &r : kPlayerButtons)
        QVERIFY2(meanLuma(pressed, r) < meanLuma(normal, r) - 8, qPrintable(QString::number(r.y())));
}

// The margin of the frosted panel around the panes is light, lighter than the paper beside it.
void TestAssets::panelBehindTheGuidePanesIsLight()
{
    const QImage guide = decode(Asset::GuideSkin);
    const QRect panes(296, 112, 209, 177);
    const double margin = (meanLuma(guide, QRect(panes.left() - 6, panes.top() + 20, 4, 120))
                           + meanLuma(guide, QRect(panes.right() + 3, panes.top() + 20, 4, 120))) / 2;
    QVERIFY2(margin > 200, qPrintable(QString::number(margin)));
}

void TestAssets::walkthroughLayout()
{
    const QByteArray raw = assets::bytes(Asset::WalkthroughText);
    QCOMPARE(raw.size(), 15186);
    // Every byte sequence is ASCII or a two-byte GB 2312 code (rows A1-F7, cells A1-FE).
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const quint8 lead = u8(raw, i);
        if (lead < 0x80)
            continue;
        QVERIFY2(lead >= 0xA1 && lead <= 0xF7 && i + 1 < raw.size(), qPrintable(QString::number(i)));
        const quint8 trail = u8(raw, ++i);
        QVERIFY2(trail >= 0xA1 && trail <= 0xFE, qPrintable(QString::number(i)));
    }
    const QString text = assets::walkthroughText();
    QCOMPARE(text.size(), 7749);
    QCOMPARE(text.count(QStringLiteral("\r\n")), 128);
    QCOMPARE(text.count(QLatin1Char('\r')), 128);
    QCOMPARE(text.count(QLatin1Char('\n')), 128);
    QVERIFY(text.endsWith(QStringLiteral("\u3000\u3000\r\n")));

    QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeLast(), QString()); // after the final break
    QVERIFY(!lines.first().isEmpty() && !lines.first().startsWith(QChar(0x3000)));
    QCOMPARE(lines.last(), QStringLiteral("\u3000\u3000"));
    // Paragraphs are separated by single empty lines; most open with two ideographic spaces.
    int paragraphs = 0, indented = 0;
    for (int i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            QVERIFY2(!lines[i + 1].isEmpty(), qPrintable(QStringLiteral("double empty line at %1").arg(i)));
            continue;
        }
        QVERIFY2(lines[i - 1].isEmpty(), qPrintable(QStringLiteral("line %1 continues a paragraph").arg(i)));
        ++paragraphs;
        indented += lines[i].startsWith(QStringLiteral("\u3000\u3000"));
    }
    QVERIFY(paragraphs > 20);
    QVERIFY2(indented * 4 > paragraphs * 3, qPrintable(QStringLiteral("%1 of %2").arg(indented).arg(paragraphs)));
}

void TestAssets::shortTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("ideographicSpaces");
    QTest::newRow("MoneyTrickText") << assets::moneyTrickText() << 153 << 0;
    QTest::newRow("EndingsText") << assets::endingsText() << 374 << 0;
    QTest::newRow("SideStoryTextA") << assets::sideStoryTextA() << 403 << 6;
    QTest::newRow("SideStoryTextB") << assets::sideStoryTextB() << 326 << 1;
    QTest::newRow("GameBugText") << assets::gameBugText() << 183 << 0;
    QTest::newRow("CheatKeysText") << assets::cheatKeysText() << 97 << 8;
    QTest::newRow("PlayTipsText") << assets::playTipsText() << 154 << 0;
    QTest::newRow("HelpText") << assets::helpText() << 145 << 0;
}

void TestAssets::shortTexts()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, ideographicSpaces);
    QCOMPARE(text.size(), length);
    QCOMPARE(text.count(QChar(0x3000)), ideographicSpaces);
    QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));
    QVERIFY(inGb2312(text));
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
