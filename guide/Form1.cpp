#include "Form1.h"

#include "AssetCatalog.h"
#include "Pictures.h"

namespace guide {

platform::Form *Form1::Load()
{
    auto *form = new platform::Form(8550, 5670);
    form->setCaption(QStringLiteral("Form1"));
    form->setIcon(platform::decodeIcon(assets::bytes(assets::Asset::GuideIcon)));
    form->setPicture(platform::decodePicture(assets::bytes(assets::Asset::GuideSkin)));
    return form;
}

} // namespace guide
