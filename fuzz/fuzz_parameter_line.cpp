// duvesk's reader of the first line of quorvel.par over arbitrary bytes, then
// the window defaults, the fit to a few screens, the two texts of the rescale
// line and the plot box of the result.
//
// The same bytes check the number readers underneath against plain models
// (text_model.h): numericValue, numericLength and integerValue at the first
// positions of the line, and formatNumber of every value read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "core/parameters.h"
#include "core/plot_box.h"
#include "core/trace_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"

namespace {

void checkNumbersAt(std::string_view text) {
  const plot::NumberScan scan = plot::scanNumber(text);
  const fuzz::ModelNumber model = fuzz::modelNumber(text);
  if (scan.length != model.length || !fuzz::sameDouble(scan.value, model.value)) {
    std::fprintf(stderr, "number of \"%.*s\": %.17g length %d, expected %.17g length %lld\n",
                 static_cast<int>(std::min<std::size_t>(text.size(), 200)), text.data(), scan.value,
                 scan.length, model.value, static_cast<long long>(model.length));
  }
  FUZZ_CHECK(scan.length == model.length);
  FUZZ_CHECK(fuzz::sameDouble(scan.value, model.value));
  FUZZ_CHECK(plot::numericValue(text) == scan.value && plot::numericLength(text) == scan.length);
  FUZZ_CHECK(plot::integerValue(text) == fuzz::modelInteger(text));
  FUZZ_CHECK(plot::formatNumber(scan.value) == fuzz::modelNumberText(scan.value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start < std::min<std::size_t>(size, 16); ++start)
    checkNumbersAt(line.substr(start));
  const plot::PlotParameters read = plot::parseParameterLine(line);
  for (const double value : {read.width, read.height, read.scal}) {
    FUZZ_CHECK(plot::formatNumber(value) == fuzz::modelNumberText(value));
  }

  plot::PlotParameters window = read;
  if (plot::applyWindowDefaults(window, plot::duveskMaxSamples)) {
    FUZZ_CHECK(window.n1 >= 1 && window.n2 > window.n1);
  } else {
    FUZZ_CHECK(window.n1 < 1 || window.n2 <= window.n1);
  }

  static constexpr double screens[][2] = {{1, 1}, {64, 48}, {1024, 768}, {1280, 1024}, {4000, 3000}};
  for (const auto& screen : screens) {
    const plot::PlotSize fitted = plot::fitToScreen(read.width, read.height, screen[0], screen[1]);
    // The rescale line: formatFixed(value, 4, 1) of both.
    for (const double value : {fitted.width, fitted.height}) {
      const std::string text = plot::formatFixed(value, 4, 1);
      FUZZ_CHECK(text.size() >= 4);
      if (std::isfinite(value)) FUZZ_CHECK(text.find('.') != std::string::npos);
    }
    double height = fitted.height;
    const plot::PlotBox box = plot::makePlotBox(fitted.width, height);
    fuzz::checkPlotBox(box, height);
  }
  return 0;
}
