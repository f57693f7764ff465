/*
 * Turns device audio frames into 16-bit PCM for each channel's output, and microphone blocks into
 * numbered PCM frames for the sender. Outputs, inputs and volumes sit in tables under one mutex.
 * Audio devices are opened, and entries taken out are destroyed, with that mutex free. Decoding
 * runs unlocked too, so Play looks up its channel both before and after it.
 */
#include "adapters/DeviceAudio.h"

#include "adapters/HiVoice.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace devsim;

namespace {

// The codec's frames hold whole 16-bit words: at most 510 codes, an even count.
constexpr int kFrameCodes = 510;

// Works in blocks of up to 510 codes, two PCM bytes for each code: 800 codes make blocks of 510
// and 290 and give 1600 bytes. One decoder state runs through all blocks, and a block that fails
// or comes up short empties the whole result.
QByteArray FromMuLaw(const QByteArray& codes) {
  HI_VOICE_STATE state;
  HI_VOICE_DecReset(&state, HI_VOICE_G711);
  QByteArray pcm(codes.size() * 2, Qt::Uninitialized);
  unsigned char frame[HI_VOICE_HEADER_SIZE + kFrameCodes];
  short samples[HI_VOICE_MAX_SAMPLES];
  for (qsizetype at = 0; at < codes.size(); at += kFrameCodes) {
    const int n = int(std::min<qsizetype>(kFrameCodes, codes.size() - at));
    const int even = (n + 1) & ~1; // an odd last code is padded with silence, then cut off
    frame[0] = 0;
    frame[1] = 1;
    // The length is in 16-bit words: 510 codes give 255, the most this byte can hold.
    frame[2] = std::uint8_t(even / 2);
    frame[3] = std::uint8_t(HI_VOICE_G711);
    std::memcpy(frame + HI_VOICE_HEADER_SIZE, codes.constData() + at, size_t(n));
    frame[HI_VOICE_HEADER_SIZE + even - 1] = n < even ? 0xFF : frame[HI_VOICE_HEADER_SIZE + n - 1];
    int count = 0;
    if (HI_VOICE_DecodeFrame(&state, frame, samples, &count) != 0 || count < n)
      return {};
    // Only n samples are copied, so the padding of an odd block never reaches the result.
    qToLittleEndian<qint16>(samples, n, pcm.data() + 2 * at);
  }
  return pcm;
}

} // namespace

QByteArray DecodeDeviceAudio(const AudioFrame& frame) {
  if (frame.sampleRate != kAudioSampleRate)
    return {};
  switch (frame.codec) {
  // A trailing half sample is cut: 321 bytes give 320.
  case AudioCodec::Pcm16: return frame.data.first(frame.data.size() & ~qsizetype(1));
  case AudioCodec::G711u: return FromMuLaw(frame.data);
  }
  return {};
}

bool DeviceAudio::OpenSound(long channel) {
  int volume;
  {
    std::lock_guard lock(mutex_);
    if (outputs_.count(channel))
      return true;
    const auto kept = volumes_.find(channel);
    volume = kept != volumes_.end() ? kept->second : 100;
  }
  // Opened without the lock, so Play on other channels does not wait for it.
  std::unique_ptr<IAudioOutput> output = OpenAudioOutput();
  if (!output)
    return false;
  output->SetVolume(volume);
  std::lock_guard lock(mutex_);
  outputs_.try_emplace(channel, std::move(output)); // a racing open won: ours closes below
  return true;
}

template <class T>
void DeviceAudio::CloseEntry(std::map<long, std::unique_ptr<T>>& table, long channel) {
  std::unique_ptr<T> taken; // closes after the lock is released
  std::lock_guard lock(mutex_);
  if (auto node = table.extract(channel))
    taken = std::move(node.mapped());
}

void DeviceAudio::CloseSound(long channel) { CloseEntry(outputs_, channel); }

void DeviceAudio::Play(const AudioFrame& frame) {
  {
    std::lock_guard lock(mutex_);
    if (!outputs_.count(frame.channel))
      return;
  }
  const QByteArray pcm = DecodeDeviceAudio(frame);
  if (pcm.isEmpty())
    return;
  // The sound may have closed during the decoding, so the output is looked up again.
  std::lock_guard lock(mutex_);
  if (const auto it = outputs_.find(frame.channel); it != outputs_.end())
    it->second->Write(pcm);
}

void DeviceAudio::SetVolume(long channel, int volume) {
  volume = std::clamp(volume, 0, 100);
  std::lock_guard lock(mutex_);
  // Stored even while no output is open, for OpenSound to find.
  volumes_[channel] = volume;
  if (const auto it = outputs_.find(channel); it != outputs_.end())
    it->second->SetVolume(volume);
}

bool DeviceAudio::StartTalk(long channel, TalkSender send) {
  {
    std::lock_guard lock(mutex_);
    if (inputs_.count(channel))
      return true;
  }
  // Blocks come one at a time on the input's thread, which owns the sequence.
  std::unique_ptr<IAudioInput> input =
      OpenAudioInput([channel, send = std::move(send),
                      sequence = std::uint32_t(0)](const QByteArray& pcm) mutable {
        // The count starts at 0 for each newly opened input.
        send(AudioFrame{std::uint8_t(channel), sequence++,
                        std::uint64_t(QDateTime::currentMSecsSinceEpoch()), AudioCodec::Pcm16,
                        std::uint16_t(kAudioSampleRate), pcm});
      });
  if (!input)
    return false;
  std::lock_guard lock(mutex_);
  inputs_.try_emplace(channel, std::move(input)); // a racing start won: ours stops after the lock
  return true;
}

void DeviceAudio::StopTalk(long channel) { CloseEntry(inputs_, channel); }

DeviceAudio::Closed DeviceAudio::Close(long channel) {
  Closed closed;
  {
    std::lock_guard lock(mutex_);
    closed = {outputs_.count(channel) != 0, inputs_.count(channel) != 0};
  }
  CloseSound(channel);
  StopTalk(channel);
  return closed;
}

// The tables are swapped into locals declared before the lock, so the devices close after its
// release. The volumes stay.
void DeviceAudio::CloseAll() {
  std::map<long, std::unique_ptr<IAudioOutput>> outputs;
  std::map<long, std::unique_ptr<IAudioInput>> inputs;
  std::lock_guard lock(mutex_);
  outputs.swap(outputs_);
  inputs.swap(inputs_);
}
