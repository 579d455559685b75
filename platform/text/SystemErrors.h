#pragma once

#include <QString>

namespace text {

// What a system error number means, in a short Chinese phrase for the user's messages (the
// C library's texts are English). Numbers without a phrase of their own get a short
// Chinese fallback that carries the number.
QString systemErrorText(int error);

} // namespace text
