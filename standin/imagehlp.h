// The debug information of an image the stand-in has parsed already (the
// database's own image, or one a test built).
#pragma once

#include <memory>

#include "host/imagehlp.h"
#include "standin/pe_image.h"

namespace host {

// The record MapDebugInformation gives for `image`; its spans point into
// `image`, which must outlive it.
ImageDebugInformation DebugInformationOf(const PeImage& image);

}  // namespace host
