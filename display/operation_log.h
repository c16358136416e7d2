// The operation log: one line per operation of the Display, in the text format
// of the project's decisions ("open", "print \"text\"", "line 20 40 1426 40",
// "colour 3", ...), written to a stream as the run goes. Numbers in the shortest
// form that reads back as the same value; texts in double quotes, with quotes and
// backslashes escaped by a backslash and bytes below 0x20 as \xHH. Nothing is
// written after "stop".
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "display/recorder.h"

namespace plot {

class OperationLog final : public Recorder {
 public:
  explicit OperationLog(std::ostream& out) : out_(&out), stream_(&out) {}

  void open() override { word("open"); }
  void close() override { word("close"); }
  void screenArea(const ScreenRect& area) override;
  void textSize(double points) override { numbers("textSize", &points, 1); }
  void zone() override { word("zone"); }
  void newLine() override { word("newLine"); }
  void readLine() override { word("readLine"); }
  void textPosition(double x, double y) override;
  void clear(Rgb background, ClearCause cause) override;
  void text(const PaintedText& text) override;
  void segment(const RecordedSegment& s) override {
    if (out_ != nullptr) writeSegment(s.x1, s.y1, s.x2, s.y2);
  }
  void sampleRun(PixelPoint from, const SampleRun& piece, const RowMap& rowOf, const Pen& pen) override;
  void pointRun(PixelPoint from, std::span<const PixelPoint> points, const Pen& pen) override;
  void colour(int32_t index, Rgb rgb) override;
  void lineWidth(int32_t pixels) override;
  void lineStyle(LineStyle style) override {
    word(style == LineStyle::dotted ? "style dotted" : "style solid");
  }
  void stop() override;
  void endOfRun() override;

 private:
  void word(std::string_view word);
  void numbers(std::string_view head, const double* values, int count);
  // The hot one: up to millions of lines per run, formatted on the stack.
  void writeSegment(double x1, double y1, double x2, double y2);

  std::ostream* out_;     // while the log is written (none after stop)
  std::ostream* stream_;  // flushed at the end of the run
  std::string buffer_;    // reused for the lines that carry text
};

}  // namespace plot
