#include "mp3test.h"

#include "AssetCatalog.h"
#include "Pictures.h"

namespace player {

platform::Form *mp3test::Load()
{
    auto *form = new platform::Form(7515, 5970);
    form->setCaption(QStringLiteral("MP3 音乐播放器"));
    form->setStartPosition(platform::StartPosition::Manual, 1065, 1155);
    form->setPicture(platform::decodePicture(assets::bytes(assets::Asset::PlayerSkin)));
    return form;
}

} // namespace player
