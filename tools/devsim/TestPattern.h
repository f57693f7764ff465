#pragma once
// The picture a simulated camera sends: a scene that pans, tilts and zooms with the camera's PTZ
// position, under a caption with the device, channel, stream, time and frame number, and a bar
// that moves one step every frame, so frozen, repeated or unmoved pictures are plain to a person
// and to a test. The scene has a red marker square centred on its origin (pan 0, tilt 0).
//
// The caption uses a built-in 5x7 font, so pictures do not depend on the fonts installed and
// can be drawn on any thread.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

struct PatternParams {
  int width = 352;
  int height = 288;
  QString device;
  int channel = 1;
  bool subStream = false;
  QString time;
  std::uint32_t frame = 0;
  double pan = 0; // scene units (pixels of a 704-wide picture at zoom 1)
  double tilt = 0;
  double zoom = 1; // 1 and above
  int brightness = 128;
  QString status; // an extra caption line (PTZ moves, wiper, light)
};

constexpr int kMarkerSize = 96; // scene units

QImage RenderPattern(const PatternParams& params);
QByteArray EncodeJpeg(const QImage& image, int quality = 80);
// Marks a JPEG picture with its channel and frame number in a comment segment right after the
// start of image, which decoders skip; a recording's files then tell which frames they hold.
QByteArray WithFrameMark(const QByteArray& jpeg, int channel, std::uint32_t frame);
// The channel and frame number of a marked picture; false for a picture without the mark.
bool ReadFrameMark(const QByteArray& jpeg, int* channel, std::uint32_t* frame);
// Draws text with the built-in font, scale pixels per font dot; unknown characters are blanks.
void DrawText(QImage& image, int x, int y, const QString& text, int scale, QRgb color);
