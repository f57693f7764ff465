#pragma once
// Turns a device recording stream, fed in pieces, into an AVI file. The stream is a header (four
// 40-byte sub-records; the chosen one gives frame rate and resolution, bytes 56-67 the audio)
// and chunks: video "0dcH264"/"1dcH264" (key frame or not) at bytes 1-7, payload length at 8,
// extra header length at 12, payload from 24 + extra; audio "<codec digit>wb" at bytes 1-3,
// payload length at 4, payload from 8. Chunks start at multiples of 8 from their predecessor.
// Video frames go to the file as they are, labelled by what they carry (JPEG frames as
// Motion-JPEG, anything else as H.264); audio is decoded to 16-bit PCM (codec 3 and 4 G.726,
// others G.711). The stream is outside input: every length is checked against the bytes at
// hand; the buffer grows for a frame up to the size the player takes (kMaxFrameBytes), and a
// chunk that claims more is not taken, nor one that the stream's end leaves unfinished. The
// video's size is the JPEG frames' own, else the header's resolution code.

#include "events/AudioDecodeG711.h"
#include "events/AviWriter.h"
#include "events/G726ADecoder.h"

#include <QString>

#include <memory>
#include <vector>

class StreamToAviConverter {
public:
  static constexpr int kBufferSize = 0x40000;
  static constexpr int kMaxFrameBytes = 16 * 1024 * 1024;

  // riffBytes: the size of the AVI file's parts (AviWriter).
  StreamToAviConverter(const QString& path, int headerVariant,
                       qint64 riffBytes = AviWriter::kRiffBytes);
  // Into a device (AviWriter::Open).
  StreamToAviConverter(QIODevice* out, int headerVariant, qint64 riffBytes = AviWriter::kRiffBytes);
  ~StreamToAviConverter();
  StreamToAviConverter(const StreamToAviConverter&) = delete;
  StreamToAviConverter& operator=(const StreamToAviConverter&) = delete;

  bool IsOpen() const { return avi_.IsOpen(); }
  void Feed(int length, const void* data);
  // Corrects the frame rate, writes index and header; the destructor does it when not yet done.
  bool Close();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Frames written to the file.
  int VideoFrames() const { return videoFrames_; }
  // A frame or sound the file did not take (a write error): the file is not whole.
  bool Failed() const { return failed_; }
  QString Error() const { return avi_.Error(); }
  int AudioPackets() const { return audioPackets_; }
  // Frame rate written for the video (after Close: the corrected one).
  double FrameRate() const { return frameRate_; }

private:
  void Prepare(bool opened);
  void ReadHeader();
  void Parse(bool streamEnded = false);
  void MakeRoom();
  // Size of a whole chunk at offset p, 0 when it is none, -1 when it is one not yet complete.
  long long ChunkAt(int p) const;
  void TakeChunk(int p, int size);
  void SetVideoFormat();

  int height_ = 0, width_ = 0;
  double frameRate_ = 0;
  int lastAudioType_ = 9;
  int sampleRate_ = 0, byteRate_ = 0, channels_ = 0;
  std::vector<unsigned char> buffer_;
  AviWriter avi_;
  std::unique_ptr<CG726ADecoder> g726_;
  std::unique_ptr<CAudioDecode_G711> g711_;
  int videoFrames_ = 0, audioPackets_ = 0;
  int parseAt_ = 0, fill_ = 0;
  bool headerPending_ = true;
  int headerVariant_ = 0;
  char fourcc_[4] = {'H', '2', '6', '4'};
  bool labelled_ = false;
  bool failed_ = false;
  std::vector<short> pcm_;
};
