#pragma once
// The painters of the skin: one per kind and style of manifest image.

#include "Manifest.h"

#include <QImage>

// The finished image of one manifest entry, or a null image with the reason.
QImage RenderSkinImage(const ImageEntry& entry, const Manifest& manifest, QString* error);
