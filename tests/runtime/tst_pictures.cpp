// Built-in pictures and icons that do not decode cleanly are errors, not half-blank windows:
// damaged copies of the real assets, each of which Qt's own readers would hand out as a
// picture (grey or blank where the damage is, a warning at most), must raise the error that
// makes the loading of their window fail; the intact assets decode.

#include "assets/AssetCatalog.h"
#include "runtime/Pictures.h"
#include "runtime/RuntimeError.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <functional>

using assets::Asset;

namespace {

enum class Decoder { Picture, Icon, Pointer };
using Damage = std::function<QByteArray(QByteArray)>;

// Where each sub-block of a GIF's image data starts (its length byte), in file order.
QList<qsizetype> gifImageSubBlocks(const QByteArray &gif)
{
    const auto u8 = [&](qsizetype at) { return quint8(gif.at(at)); };
    qsizetype at = 13;
    if (u8(10) & 0x80)
        at += 3 * (2 << (u8(10) & 7));
    QList<qsizetype> blocks;
    while (at < gif.size() && u8(at) != 0x3B) {
        if (u8(at) == 0x21) { // extension: label, then sub-blocks
            at += 2;
            while (u8(at) != 0)
                at += 1 + u8(at);
            ++at;
            continue;
        }
        const quint8 local = u8(at + 9); // image descriptor, local table, code size
        at += 10 + ((local & 0x80) ? 3 * (2 << (local & 7)) : 0) + 1;
        while (u8(at) != 0) {
            blocks.append(at);
            at += 1 + u8(at);
        }
        ++at;
    }
    return blocks;
}

// The intact bytes decode to a picture under Qt's reader alone, with at most a warning: the
// damage is one that only a strict decode finds.
bool qtAloneGivesAPicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return !QImageReader(&buffer).read().isNull();
}

} // namespace

Q_DECLARE_METATYPE(Asset)
Q_DECLARE_METATYPE(Decoder)

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void damagedAssetsAreErrors_data()
    {
        QTest::addColumn<Asset>("asset");
        QTest::addColumn<Decoder>("decoder");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("says");

        QTest::newRow("JPEG skin whose second half is zeroed (Qt: grey half and a warning)")
            << Asset::GuideSkin << Decoder::Picture << Damage([](QByteArray b) {
                   for (qsizetype i = b.size() / 2; i < b.size() - 2; ++i)
                       b[i] = 0;
                   return b;
               })
            << "解码器报告数据已损坏";
        QTest::newRow("JPEG cut in half") << Asset::IntroPicture << Decoder::Picture
                                          << Damage([](QByteArray b) { return b.left(b.size() / 2); })
                                          << "解码器报告数据已损坏";
        QTest::newRow("GIF skin cut in half") << Asset::PlayerSkin << Decoder::Picture
                                              << Damage([](QByteArray b) { return b.left(b.size() / 2); })
                                              << "GIF 数据读取失败";
        QTest::newRow("GIF whose image data ends halfway, trailer intact")
            << Asset::PlayerSkinPressed << Decoder::Picture << Damage([](QByteArray b) {
                   const QList<qsizetype> blocks = gifImageSubBlocks(b);
                   return b.left(blocks.at(blocks.size() / 2)) + QByteArray("\x00\x3B", 2);
               })
            << "GIF 图像数据有缺陷";
        QTest::newRow("GIF whose later codes are zeroed") << Asset::PlayerSkin << Decoder::Picture
                                                          << Damage([](QByteArray b) {
                                                                 const QList<qsizetype> blocks = gifImageSubBlocks(b);
                                                                 for (qsizetype i = blocks.size() / 2; i < blocks.size(); ++i)
                                                                     for (int k = 1; k <= quint8(b.at(blocks[i])); ++k)
                                                                         b[blocks[i] + k] = 0;
                                                                 return b;
                                                             })
                                                          << "GIF 图像数据有缺陷";
        QTest::newRow("pointer whose last image is cut short")
            << Asset::TitlePointer << Decoder::Pointer << Damage([](QByteArray b) { return b.left(b.size() - 100); })
            << "4";
        QTest::newRow("window icon whose last image is cut short")
            << Asset::TitlePointer << Decoder::Icon << Damage([](QByteArray b) { return b.left(b.size() - 100); })
            << "4";
    }

    void damagedAssetsAreErrors()
    {
        QFETCH(Asset, asset);
        QFETCH(Decoder, decoder);
        QFETCH(Damage, damage);
        QFETCH(QString, says);
        const QByteArray damaged = damage(assets::bytes(asset));
        QVERIFY(qtAloneGivesAPicture(damaged));
        try {
            switch (decoder) {
            case Decoder::Picture: runtime::decodePicture(damaged); break;
            case Decoder::Icon: runtime::decodeIcon(damaged); break;
            case Decoder::Pointer: runtime::pointerFromIcon(damaged); break;
            }
            QFAIL("the damaged asset decoded");
        } catch (const runtime::RuntimeError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("无效的图片")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
    }

    void intactAssetsDecode()
    {
        for (Asset picture : {Asset::IntroPicture, Asset::GuideSkin, Asset::GuideSkinPressed,
                              Asset::PlayerSkin, Asset::PlayerSkinPressed})
            QVERIFY(!runtime::decodePicture(assets::bytes(picture)).isNull());
        for (Asset icon : {Asset::IntroIcon, Asset::GuideIcon, Asset::PlayerIcon, Asset::TitlePointer})
            QVERIFY(!runtime::decodeIcon(assets::bytes(icon)).isNull());
        QCOMPARE(runtime::pointerFromIcon(assets::bytes(Asset::TitlePointer)).pixmap().size(), QSize(32, 32));
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
