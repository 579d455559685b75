#pragma once

namespace runtime {

// Makes screen readers and UI automation see every Form as a window whose children are the
// controls the user can see, in the window's reading order (see Form::setReadingOrder).
// Called by the first Form; later calls do nothing.
void installFormAccessible();

} // namespace runtime
