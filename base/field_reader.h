// The trace reader's field reader: the numbers of data lines of fixed-width
// fields, as numericValue (text.h) reads each field, fast.
//
// A data line holds count fields of fieldWidth characters: field j is the text in
// columns j * fieldWidth + 1 .. (j + 1) * fieldWidth, cut short by the end of the
// line; a field that starts past the end, and every field when fieldWidth is 0, is
// empty and reads 0. The fields of a line nearly always share a layout (the width,
// where the point stands, whether a two-digit exponent ends them), and so do the
// lines of a file. A FieldReader keeps the layout of the fields it read last as
// its visible state, layout(), and reads by three roads, each in a file of its
// own (their shared internals in field_reader_detail.h):
//
//   1. the block path (field_block_path.cpp; readLines; AVX2 and FMA, where the
//      processor has both): whole blocks of blockLines lines taken straight from
//      the line reader's buffer, each line exactly count fields of the reader's
//      layout and its line end, the layout an integer or a fixed point whose
//      quotient is proven exact (blockQuotientProven below); any other block goes
//      line by line;
//   2. the fast path of the reader's layout (field_layout_path.cpp; one per
//      layout shape: an integer, a fixed point at each place, a two-digit
//      exponent; SSE2): the fields of one line, two at a time (integers four at a
//      time, AVX2, where the processor has it); at a field of another layout the
//      reader takes that layout and goes on in it;
//   3. the general path, scanNumber: any field that neither fast path takes
//      (field_reader.cpp, with the entries readLines and readLine).
//
// Every road gives the correctly rounded double of the field's number, the
// double scanNumber gives, bit for bit (tests/base/field_reader_test.cpp and
// the fuzz targets fuzz_field_reader_steps, fuzz_field_block and fuzz_trace_file
// check it). The layout only steers the choice of road, never a value.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>

namespace plot {

class LineReader;

// How many bytes behind the end of a line the reader may look at (it never uses
// what they hold). The line reader leaves this much room behind every line and
// behind its buffered bytes (base/line_reader.h).
inline constexpr std::size_t fieldReadAhead = 32;

// How many fields a step the layout fast paths read: two (SSE2, every x86-64), or,
// for an integer layout of up to 15 characters, four (AVX2). Both give the same
// values and stop at the same field.
enum class LayoutStep { pairs, fours };

// fours where the processor has AVX2 (x86-64 builds), else pairs.
LayoutStep chosenLayoutStep();

// What the reader knows of the fields it read last.
struct NumberLayout {
  enum class Kind { none, integer, fixed, exponent };
  std::size_t width = 0;  // characters per field, 1 .. 16; 0 for none
  Kind kind = Kind::none;
  int point = -1;  // the point's place in the field (0-based), -1 for none
  bool operator==(const NumberLayout&) const = default;
};

// Whether readLines may take the block path: where the processor can (automatic),
// or never (off: the line path alone, to compare the two).
enum class BlockPath { automatic, off };

// True where the processor has AVX2 and FMA (x86-64 builds): the block path runs.
bool blockPathAvailable();

// The block path's quotient: X / 10^k, for a mantissa X below 2^53 (exact in a
// double) and 0 <= k <= 22, computed as fma(X, hi, X * lo) with hi = RN(10^-k) and
// lo = RN(10^-k - hi). blockQuotient is the scalar form of what the block path
// computes four at a time.
struct PowerSplit {
  double hi = 1;
  double lo = 0;
};
PowerSplit powerSplitOf(int k);
double blockQuotient(double x, int k);

// The mantissas for which blockQuotient(X, k) is known to be the correctly
// rounded X / 10^k: every X below 10^blockProvenDigits[k] (bench/quotient_check.cpp
// tries each of them; 0 for a k not tried). The block path takes a layout only
// when all its mantissas are among them; k = 0 (an integer) is X itself.
inline constexpr int blockProvenDigits[] = {15, 11, 11, 11, 11, 11, 12, 11, 11, 11, 11, 11, 11};
bool blockQuotientProven(int k, int digits);

// The values read so far, measured as they are read: what the trace reader
// measures of its window while it reads it, so that nothing goes over the samples
// again. Of a window whose mean is taken off (sumAndRange): the sum, added in the
// order of the values, and the smallest and largest value; of any other (peak):
// the peak, the largest magnitude. NaN is passed over by the range and the peak,
// -0 counts as 0 in the peak; the sum takes every value.
struct ValueMeasure {
  enum class Kind { peak, sumAndRange };
  Kind kind = Kind::peak;
  double sum = 0;                                        // sumAndRange
  double low = std::numeric_limits<double>::infinity();  // sumAndRange; +inf before any value
  double high = -std::numeric_limits<double>::infinity();
  double peak = 0;  // peak

  static ValueMeasure of(Kind kind) {
    ValueMeasure m;
    m.kind = kind;
    return m;
  }
};

// Takes values[0 .. count) into measure, in order.
void measureValues(ValueMeasure& measure, const double* values, std::size_t count);

// The reader's internals (base/field_reader_detail.h, its files' own).
namespace field_reader_detail {
struct LayoutPath;
struct BlockPlan;
// The fast path of a layout's shape: reads the fields from field on while they
// are of the layout and returns how many it read.
using LayoutFields = std::size_t (*)(const char* field, std::size_t count, double* values,
                                     const LayoutPath& layout);
}  // namespace field_reader_detail

class FieldReader {
 public:
  // Lines read a block at a time by the block path.
  static constexpr std::size_t blockLines = 8;
  // Lines of more fields than this go line by line.
  static constexpr std::size_t blockFieldLimit = 32;

  // A step the processor cannot take (fours without AVX2) is taken as pairs; the
  // block path runs only where blockPathAvailable().
  explicit FieldReader(LayoutStep step = chosenLayoutStep(), BlockPath block = BlockPath::automatic);
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // values[j] = numericValue of field j, for j = 0 .. count - 1 (see above). The
  // bytes line.data()[line.size() .. line.size() + fieldReadAhead) must be
  // readable. readLine(" 1.5  -2", 4, 3, v) sets v to 1.5, -2, 0. Inline below:
  // the usual line costs one call of the layout's fast path.
  void readLine(std::string_view line, std::size_t fieldWidth, std::size_t count, double* values);

  // Up to maxLines data lines of count fields from file into values (count a
  // line, one line after the other), each read as readLine reads it; stops at the
  // end of the file. Returns the number of lines read. file's cut length must be
  // count * fieldWidth (the trace reader's): a longer line is one the block path
  // leaves to the line path, which reads it cut. With measure, every value read
  // is taken into it, in order (the block path adds them up as it makes them,
  // which hides the additions' wait on each other behind the parsing).
  std::size_t readLines(LineReader& file, std::size_t fieldWidth, std::size_t count, std::size_t maxLines,
                        double* values, ValueMeasure* measure = nullptr);

  // The block path alone: when text (size bytes, fieldReadAhead readable bytes
  // behind them) begins with blockLines lines of exactly count fields of the
  // reader's layout, each followed by '\n', writes their values (count a line)
  // and returns blockLines; else returns 0, and values may hold anything. Always
  // 0 where the block path is off.
  // With measure, the values of a block taken are taken into it, in order; a
  // block not taken leaves it as it was.
  std::size_t readBlock(const char* text, std::size_t size, std::size_t fieldWidth, std::size_t count,
                        double* values, ValueMeasure* measure = nullptr);

  // The layout of the fast path the next line is first tried in: that of the
  // fields read last by it; none before the first.
  NumberLayout layout() const;

 private:
  static constexpr std::size_t noFastPath = ~std::size_t{0};

  // Every line but the usual one, from field from on.
  void readLineApart(std::string_view line, std::size_t fieldWidth, std::size_t count, double* values,
                     std::size_t from);
  std::size_t layoutFields(const char* line, std::size_t fieldWidth, std::size_t from, std::size_t whole,
                           double* values);
  void takeLayout(const field_reader_detail::LayoutPath& layout);

  bool blockOn_ = false;                                   // the block path may run
  std::unique_ptr<field_reader_detail::BlockPlan> block_;  // its form of layout_, a block's field offsets
  std::size_t blockPause_ = 0;  // lines to read by the line path before the next block
  bool byFour_ = false;         // the layout fast paths four fields a step
  std::unique_ptr<field_reader_detail::LayoutPath> layout_;  // the layout seen last, prepared
  field_reader_detail::LayoutFields fields_ = nullptr;       // layout_'s fast path
  std::size_t fastWidth_ = noFastPath;                       // layout_'s field width; noFastPath for none
};

inline void FieldReader::readLine(std::string_view line, std::size_t fieldWidth, std::size_t count,
                                  double* values) {
  // The usual line: it holds all its fields whole, and they are of the width of
  // the reader's layout. The layout's fast path takes them; whatever it leaves
  // goes apart.
  std::size_t span = 0;
  if (fieldWidth == fastWidth_ && !__builtin_mul_overflow(count, fieldWidth, &span) && span <= line.size()) {
    const std::size_t j = fields_(line.data(), count, values, *layout_);
    if (j != count) readLineApart(line, fieldWidth, count, values, j);
    return;
  }
  readLineApart(line, fieldWidth, count, values, 0);
}

}  // namespace plot
