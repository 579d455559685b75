#include "AssetCatalog.h"

#include "text/CodePage936.h"

#include <QResource>

#include <array>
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
    std::optional<QString> text = text::decodeCodePage936(bytes(Asset::WalkthroughText));
    if (!text)
        throw std::runtime_error("内置的攻略文字不是有效的 936 代码页文本");
    return *text;
}

} // namespace assets
