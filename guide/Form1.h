#pragma once

#include "FormClass.h"
#include "WindowRegistry.h"

namespace guide {

// The guide window (bare for now: its skin at the right size).
class Form1 : public platform::FormClass
{
public:
    explicit Form1(app::WindowRegistry &registry) : m_registry(registry) {}

protected:
    platform::Form *Load() override;

private:
    app::WindowRegistry &m_registry;
};

} // namespace guide
