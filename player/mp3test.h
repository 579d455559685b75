#pragma once

#include "FormClass.h"
#include "WindowRegistry.h"

namespace player {

// The music player window (bare for now: its skin at its place).
class mp3test : public platform::FormClass
{
public:
    explicit mp3test(app::WindowRegistry &registry) : m_registry(registry) {}

protected:
    platform::Form *Load() override;

private:
    app::WindowRegistry &m_registry;
};

} // namespace player
