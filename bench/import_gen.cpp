// import-gen: the input files of the import benchmark (bench/import-run).
//
//   import-gen --out DIR [--samples N] [--gaps N]
//
// Writes into DIR three channels XX.BEN..HHE, HHN, HHZ of N samples each (default
// 10,000,000) at 100 Hz from 2024-03-01T00:00:00: one miniSEED file of Steim-2
// records of 4096 bytes (three.mseed, libmseed's writer) and the same samples as
// three little-endian SAC files (HHE.sac, HHN.sac, HHZ.sac). The samples are a
// seeded random walk with a slow swing, so Steim-2 packs about 2 to 3 samples a
// byte, as it does with broadband noise. With --gaps N it writes instead gaps.mseed:
// one channel of 2 N + 2 samples in records of one sample each, every second one
// missing (N one-sample gaps), the case of gap filling.
#include <libmseed.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t startUs = 1709251200000000;  // 2024-03-01T00:00:00
constexpr double rate = 100;

std::vector<int32_t> walk(int64_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> step(0, 40);
  std::vector<int32_t> samples(static_cast<std::size_t>(count));
  double v = 0;
  for (int64_t i = 0; i < count; ++i) {
    v = 0.995 * v + step(random);
    samples[static_cast<std::size_t>(i)] = static_cast<int32_t>(std::lround(v + 3000 * std::sin(i * 1e-4)));
  }
  return samples;
}

struct Sink {
  std::FILE* file;
};

void writeRecord(char* record, int length, void* sink) {
  std::fwrite(record, 1, static_cast<std::size_t>(length), static_cast<Sink*>(sink)->file);
}

// Packs samples of one channel into Steim-2 (or 32-bit integer) records appended to sink.
bool pack(Sink& sink, const char* channel, int64_t start, const std::vector<int32_t>& samples, int reclen,
          int8_t encoding) {
  MSRecord* record = msr_init(nullptr);
  std::strcpy(record->network, "XX");
  std::strcpy(record->station, "BEN");
  std::strcpy(record->channel, channel);
  record->starttime = start;
  record->samprate = rate;
  record->reclen = reclen;
  record->encoding = encoding;
  record->byteorder = 1;
  record->datasamples = const_cast<int32_t*>(samples.data());
  record->numsamples = static_cast<int64_t>(samples.size());
  record->sampletype = 'i';
  int64_t packed = 0;
  const int records = msr_pack(record, writeRecord, &sink, &packed, 1, 0);
  record->datasamples = nullptr;  // not libmseed's to free
  msr_free(&record);
  return records > 0 && packed == static_cast<int64_t>(samples.size());
}

void put32(std::vector<unsigned char>& header, std::size_t word, uint32_t value) {
  std::memcpy(header.data() + 4 * word, &value, 4);
}

void putText(std::vector<unsigned char>& header, std::size_t offset, std::string text) {
  text.resize(8, ' ');
  std::memcpy(header.data() + offset, text.data(), 8);
}

bool writeSac(const std::filesystem::path& path, const char* channel, const std::vector<int32_t>& samples) {
  std::vector<unsigned char> header(632, 0);
  const float undefined = -12345;
  for (std::size_t w = 0; w < 70; ++w) std::memcpy(header.data() + 4 * w, &undefined, 4);
  for (std::size_t w = 70; w < 110; ++w) put32(header, w, static_cast<uint32_t>(-12345));
  for (std::size_t offset = 440; offset < 632; offset += 8) putText(header, offset, "-12345");
  const float delta = static_cast<float>(1 / rate), begin = 0;
  std::memcpy(header.data(), &delta, 4);
  std::memcpy(header.data() + 20, &begin, 4);
  const uint32_t time[] = {2024, 61, 0, 0, 0, 0};  // nzyear .. nzmsec
  for (std::size_t i = 0; i < 6; ++i) put32(header, 70 + i, time[i]);
  put32(header, 76, 6);  // nvhdr
  put32(header, 79, static_cast<uint32_t>(samples.size()));
  put32(header, 85, 1);   // iftype: time series
  put32(header, 105, 1);  // leven
  putText(header, 440, "BEN");
  putText(header, 600, channel);
  putText(header, 608, "XX");
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  std::vector<float> floats(samples.begin(), samples.end());
  out.write(reinterpret_cast<const char*>(floats.data()), static_cast<std::streamsize>(floats.size() * 4));
  return static_cast<bool>(out);
}

int usage() {
  std::fprintf(stderr, "usage: import-gen --out DIR [--samples N] [--gaps N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir;
  int64_t samples = 10000000, gaps = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--out") {
      dir = argv[++i];
    } else if (arg == "--samples") {
      samples = std::strtoll(argv[++i], nullptr, 10);
    } else if (arg == "--gaps") {
      gaps = std::strtoll(argv[++i], nullptr, 10);
    } else {
      return usage();
    }
  }
  if (dir.empty() || samples < 2 || gaps < 0) return usage();
  std::filesystem::create_directories(dir);
  if (gaps > 0) {
    Sink sink{std::fopen((dir / "gaps.mseed").c_str(), "wb")};
    if (sink.file == nullptr) return 1;
    bool ok = true;
    for (int64_t k = 0; k <= gaps && ok; ++k) {
      const std::vector<int32_t> one{static_cast<int32_t>(k % 1000)};
      ok = pack(sink, "HHZ", startUs + k * 20000, one, 128, DE_INT32);
    }
    return std::fclose(sink.file) == 0 && ok ? 0 : 1;
  }
  const char* channels[] = {"HHE", "HHN", "HHZ"};
  Sink sink{std::fopen((dir / "three.mseed").c_str(), "wb")};
  if (sink.file == nullptr) return 1;
  bool ok = true;
  for (uint32_t c = 0; c < 3 && ok; ++c) {
    const std::vector<int32_t> data = walk(samples, 7 + c);
    ok = pack(sink, channels[c], startUs, data, 4096, DE_STEIM2) &&
         writeSac(dir / (std::string(channels[c]) + ".sac"), channels[c], data);
  }
  return std::fclose(sink.file) == 0 && ok ? 0 : 1;
}
