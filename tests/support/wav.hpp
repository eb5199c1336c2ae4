// WAV files of 32-bit float samples through libsndfile, as raw bits: no
// scaling, clipping or normalisation on reading, and no PEAK chunk on
// writing (it holds the time of writing, and the file would differ from run
// to run).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace tovric_test {

struct Audio {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples; // interleaved
  size_t frames() const {
    return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
  }
};

inline bool write_wav(const std::string& path, const Audio& audio) {
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = audio.rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) {
    return false;
  }
  sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const auto frames = static_cast<sf_count_t>(audio.frames());
  const bool ok = sf_writef_float(f, audio.samples.data(), frames) == frames;
  return sf_close(f) == 0 && ok;
}

inline bool read_wav(const std::string& path, Audio& audio) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) {
    return false;
  }
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
  audio.channels = info.channels;
  audio.rate = info.samplerate;
  audio.samples.resize(static_cast<size_t>(info.frames * info.channels));
  const bool ok =
      sf_readf_float(f, audio.samples.data(), info.frames) == info.frames;
  sf_close(f);
  return ok;
}

} // namespace tovric_test
