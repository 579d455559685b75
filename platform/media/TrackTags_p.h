#pragma once

#include "TrackTags.h"

namespace media {

// The tags of a regular file already open for reading (see readTrackTags), read where its
// caller holds the file's turn (see FileTurn). It leaves the file's offset anywhere.
TrackTags readOpenTrackTags(int descriptor);

} // namespace media
