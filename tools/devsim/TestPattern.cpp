#include "TestPattern.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 5x7 glyphs, one byte a column, bit 0 the top row.
struct Glyph {
  char c;
  unsigned char columns[5];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}}, {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}},
    {'2', {0x42, 0x61, 0x51, 0x49, 0x46}}, {'3', {0x21, 0x41, 0x45, 0x4B, 0x31}},
    {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}}, {'5', {0x27, 0x45, 0x45, 0x45, 0x39}},
    {'6', {0x3C, 0x4A, 0x49, 0x49, 0x30}}, {'7', {0x01, 0x71, 0x09, 0x05, 0x03}},
    {'8', {0x36, 0x49, 0x49, 0x49, 0x36}}, {'9', {0x06, 0x49, 0x49, 0x29, 0x1E}},
    {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}}, {'B', {0x7F, 0x49, 0x49, 0x49, 0x36}},
    {'C', {0x3E, 0x41, 0x41, 0x41, 0x22}}, {'D', {0x7F, 0x41, 0x41, 0x22, 0x1C}},
    {'E', {0x7F, 0x49, 0x49, 0x49, 0x41}}, {'F', {0x7F, 0x09, 0x09, 0x01, 0x01}},
    {'G', {0x3E, 0x41, 0x41, 0x51, 0x32}}, {'H', {0x7F, 0x08, 0x08, 0x08, 0x7F}},
    {'I', {0x00, 0x41, 0x7F, 0x41, 0x00}}, {'J', {0x20, 0x40, 0x41, 0x3F, 0x01}},
    {'K', {0x7F, 0x08, 0x14, 0x22, 0x41}}, {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}},
    {'M', {0x7F, 0x02, 0x04, 0x02, 0x7F}}, {'N', {0x7F, 0x04, 0x08, 0x10, 0x7F}},
    {'O', {0x3E, 0x41, 0x41, 0x41, 0x3E}}, {'P', {0x7F, 0x09, 0x09, 0x09, 0x06}},
    {'Q', {0x3E, 0x41, 0x51, 0x21, 0x5E}}, {'R', {0x7F, 0x09, 0x19, 0x29, 0x46}},
    {'S', {0x46, 0x49, 0x49, 0x49, 0x31}}, {'T', {0x01, 0x01, 0x7F, 0x01, 0x01}},
    {'U', {0x3F, 0x40, 0x40, 0x40, 0x3F}}, {'V', {0x1F, 0x20, 0x40, 0x20, 0x1F}},
    {'W', {0x7F, 0x20, 0x18, 0x20, 0x7F}}, {'X', {0x63, 0x14, 0x08, 0x14, 0x63}},
    {'Y', {0x03, 0x04, 0x78, 0x04, 0x03}}, {'Z', {0x61, 0x51, 0x49, 0x45, 0x43}},
    {'.', {0x00, 0x60, 0x60, 0x00, 0x00}}, {'-', {0x08, 0x08, 0x08, 0x08, 0x08}},
    {':', {0x00, 0x36, 0x36, 0x00, 0x00}}, {'/', {0x20, 0x10, 0x08, 0x04, 0x02}},
    {'#', {0x14, 0x7F, 0x14, 0x7F, 0x14}}, {'_', {0x40, 0x40, 0x40, 0x40, 0x40}},
    {'+', {0x08, 0x08, 0x3E, 0x08, 0x08}}, {'=', {0x14, 0x14, 0x14, 0x14, 0x14}},
    {',', {0x00, 0x50, 0x30, 0x00, 0x00}}, {'(', {0x00, 0x1C, 0x22, 0x41, 0x00}},
    {')', {0x00, 0x41, 0x22, 0x1C, 0x00}},
};

const Glyph* FindGlyph(QChar c) {
  const char key = char(c.toUpper().toLatin1());
  for (const Glyph& g : kGlyphs)
    if (g.c == key)
      return &g;
  return nullptr;
}

void Fill(QImage& image, int x, int y, int w, int h, QRgb color) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(image.width(), x + w), y1 = std::min(image.height(), y + h);
  for (int row = y0; row < y1; ++row) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    std::fill(line + x0, line + std::max(x0, x1), color);
  }
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// The colour of the scene at a scene point: a checkerboard of grey fields with a red marker
// square on the origin and coloured squares on the axes, so any pan or tilt is visible.
QRgb SceneColor(double sx, double sy, int light) {
  const double half = kMarkerSize / 2.0;
  if (std::abs(sx) <= half && std::abs(sy) <= half)
    return qRgb(Clamp255(220 + light), Clamp255(30 + light), Clamp255(30 + light));
  const int fx = int(std::floor(sx / 64.0)), fy = int(std::floor(sy / 64.0));
  int r, g, b;
  if (fy == 0 && fx % 4 == 0) {
    r = 40, g = 90, b = 200; // blue squares along the pan axis
  } else if (fx == 0 && fy % 4 == 0) {
    r = 40, g = 170, b = 60; // green squares along the tilt axis
  } else {
    r = g = b = ((fx + fy) & 1) ? 150 : 95;
  }
  return qRgb(Clamp255(r + light), Clamp255(g + light), Clamp255(b + light));
}

} // namespace

void DrawText(QImage& image, int x, int y, const QString& text, int scale, QRgb color) {
  for (QChar c : text) {
    if (const Glyph* g = FindGlyph(c)) {
      for (int col = 0; col < 5; ++col)
        for (int row = 0; row < 7; ++row)
          if (g->columns[col] >> row & 1)
            Fill(image, x + col * scale, y + row * scale, scale, scale, color);
    }
    x += 6 * scale;
  }
}

namespace {

QImage RenderScene(int w, int h, double pan, double tilt, double zoom, int light) {
  QImage image(w, h, QImage::Format_RGB32);
  const double scale = std::max(1.0, zoom) * w / 704.0;
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double sy = tilt + (y - h / 2.0) / scale;
    for (int x = 0; x < w; ++x)
      line[x] = SceneColor(pan + (x - w / 2.0) / scale, sy, light);
  }
  return image;
}

// The scene of a size and camera position. It changes only when the camera moves, so each
// thread keeps the last few: a device streaming many channels then spends its time on the
// captions and the encoding, and keeps up with the frame rates it is asked for.
QImage Scene(int w, int h, double pan, double tilt, double zoom, int light) {
  struct Entry {
    int w, h;
    double pan, tilt, zoom;
    int light;
    QImage image;
  };
  constexpr size_t kKept = 4;
  thread_local std::vector<Entry> kept;
  for (size_t i = 0; i < kept.size(); ++i) {
    const Entry& e = kept[i];
    if (e.w == w && e.h == h && e.pan == pan && e.tilt == tilt && e.zoom == zoom &&
        e.light == light) {
      std::rotate(kept.begin(), kept.begin() + qsizetype(i), kept.begin() + qsizetype(i) + 1);
      return kept.front().image;
    }
  }
  if (kept.size() == kKept)
    kept.pop_back();
  kept.insert(kept.begin(),
              {w, h, pan, tilt, zoom, light, RenderScene(w, h, pan, tilt, zoom, light)});
  return kept.front().image;
}

} // namespace

QImage RenderPattern(const PatternParams& p) {
  const int w = std::max(16, p.width), h = std::max(16, p.height);
  QImage image = Scene(w, h, p.pan, p.tilt, p.zoom, p.brightness - 128);

  // The frame bar: one step a frame along the bottom edge.
  const int barWidth = std::max(4, w / 32);
  const int steps = std::max(1, w / barWidth);
  Fill(image, int(p.frame % std::uint32_t(steps)) * barWidth, h - 8, barWidth, 8,
       qRgb(255, 255, 0));

  const int textScale = std::max(1, w / 300);
  const int lineHeight = 9 * textScale;
  const QStringList lines = {
      p.device,
      QStringLiteral("CH%1 %2 %3X%4")
          .arg(p.channel)
          .arg(p.subStream ? "SUB" : "MAIN")
          .arg(w)
          .arg(h),
      p.time,
      QStringLiteral("#%1").arg(p.frame),
      p.status,
  };
  int longest = 0;
  for (const QString& l : lines)
    longest = std::max(longest, int(l.size()));
  Fill(image, 0, 0, 4 * textScale + longest * 6 * textScale,
       lineHeight * int(lines.size()) + 3 * textScale, qRgb(0, 0, 0));
  for (int i = 0; i < lines.size(); ++i)
    DrawText(image, 2 * textScale, 2 * textScale + i * lineHeight, lines[i], textScale,
             qRgb(255, 255, 255));
  return image;
}

QByteArray EncodeJpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

namespace {
constexpr char kMarkPrefix[] = "devsim ch ";
}

QByteArray WithFrameMark(const QByteArray& jpeg, int channel, std::uint32_t frame) {
  if (jpeg.size() < 2 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
    return jpeg;
  const QByteArray text =
      kMarkPrefix + QByteArray::number(channel) + " frame " + QByteArray::number(frame);
  const int length = int(text.size()) + 2;
  QByteArray marked = jpeg.left(2);
  marked.append(char(0xFF)).append(char(0xFE));
  marked.append(char(length >> 8)).append(char(length & 0xFF));
  marked.append(text);
  marked.append(jpeg.mid(2));
  return marked;
}

bool ReadFrameMark(const QByteArray& jpeg, int* channel, std::uint32_t* frame) {
  if (jpeg.size() < 6 || uchar(jpeg[2]) != 0xFF || uchar(jpeg[3]) != 0xFE)
    return false;
  const int length = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
  if (length < 2 || 4 + length > jpeg.size())
    return false;
  const QList<QByteArray> words = jpeg.mid(6, length - 2).split(' ');
  if (words.size() != 5 || words[0] != "devsim" || words[1] != "ch" || words[3] != "frame")
    return false;
  bool okChannel = false, okFrame = false;
  *channel = words[2].toInt(&okChannel);
  *frame = words[4].toUInt(&okFrame);
  return okChannel && okFrame;
}
