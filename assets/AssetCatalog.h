#pragma once

#include <QByteArray>
#include <QString>

namespace assets {

// Every built-in file, by the name the windows use for it.
enum class Asset {
    IntroPicture,
    GuideSkin,
    GuideSkinPressed,
    PlayerSkin,
    PlayerSkinPressed,
    IntroIcon,
    GuideIcon,
    PlayerIcon,
    TitlePointer,
    WalkthroughText,
    ThemeMusicPackage,
    Count
};

// The asset's file name inside the program, e.g. "GuideSkin.jpg".
QString fileName(Asset asset);

// The asset's bytes exactly as built into the program. Throws std::runtime_error when the
// asset is not part of this build (which only an incomplete build can cause).
QByteArray bytes(Asset asset);

// WalkthroughText decoded from code page 936, CR LF breaks kept.
QString walkthroughText();

// The short texts, held in code as UTF-16 without line breaks.
QString moneyTrickText();
QString endingsText();
QString sideStoryTextA();
QString sideStoryTextB();
QString gameBugText();
QString cheatKeysText();
QString playTipsText();
QString helpText();

// The fictional game's title: five characters, used on the intro card, the skins and the
// theme music's label.
QString gameTitle();

} // namespace assets
