#include "AssetCatalog.h"

#include <QResource>

#include <array>
#include <iconv.h>
#include <mutex>
#include <stdexcept>
#include <string_view>

// The resource initialiser must be declared outside any namespace.
static void registerBuiltInFiles()
{
    Q_INIT_RESOURCE(AssetFiles);
}

namespace assets {

namespace {

constexpr std::array<std::string_view, static_cast<size_t>(Asset::Count)> kFileNames = {
    "IntroPicture.jpg", "GuideSkin.jpg",  "GuideSkinPressed.jpg", "PlayerSkin.gif",
    "PlayerSkinPressed.gif", "IntroIcon.ico", "GuideIcon.ico",    "PlayerIcon.ico",
    "TitlePointer.ico", "WalkthroughText.txt", "ThemeMusicPackage.bin",
};
static_assert(kFileNames.back() == "ThemeMusicPackage.bin", "name table follows the enum");

// Code page 936 through the C library's converter: Qt's own codecs cover only UTF forms.
QString decodeCodePage936(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("code page 936 converter unavailable");
    QByteArray out(bytes.size() * 2 + 2, '\0');
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1) || inLeft != 0)
        throw std::runtime_error("内置文本 WalkthroughText 不是有效的代码页 936（GBK）文本");
    const qsizetype produced = out.size() - qsizetype(outLeft);
    return QString(reinterpret_cast<const QChar *>(out.constData()), produced / 2);
}

} // namespace

QString fileName(Asset asset)
{
    const auto name = kFileNames.at(static_cast<size_t>(asset));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QByteArray bytes(Asset asset)
{
    static std::once_flag registered;
    std::call_once(registered, registerBuiltInFiles);
    const QResource resource(QStringLiteral(":/assets/") + fileName(asset));
    if (!resource.isValid())
        throw std::runtime_error("built-in asset missing: " + fileName(asset).toStdString());
    // A stored (uncompressed) asset is handed out in place: the resource data lives as long as
    // the program, and copying the 2 MB theme package at every guide load would cost its size
    // twice in resident memory before anyone plays it.
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                       qsizetype(resource.size()));
    return resource.uncompressedData();
}

QString walkthroughText()
{
    return decodeCodePage936(bytes(Asset::WalkthroughText));
}

} // namespace assets
