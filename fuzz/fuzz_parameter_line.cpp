// duvesk's reader of the first line of quorvel.par over arbitrary bytes, then
// the window defaults, the fit to a few screens, the two texts of the rescale
// line and the plot box of the result.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "parameters.h"
#include "plot_box.h"
#include "text.h"
#include "trace_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const plot::PlotParameters read = plot::parseParameterLine(line);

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
