// The trace reader's field reader: the numbers of one data line of fixed-width
// fields, as numericValue (text.h) reads each field, fast.
//
// A data line holds count fields of fieldWidth characters: field j is the text in
// columns j * fieldWidth + 1 .. (j + 1) * fieldWidth, cut short by the end of the
// line; a field that starts past the end, and every field when fieldWidth is 0, is
// empty and reads 0. The fields of a line nearly always share a layout (the width,
// where the point stands, whether a two-digit exponent ends them), and so do the
// lines of a file. A FieldReader keeps the layout of the fields it read last as
// its visible state, layout(), and reads a line by three roads, each taking up
// where the one before stopped:
//
//   1. the kernel, a wider fast path chosen once when the reader is made (by the
//      processor's features; none on a processor without one): the leading fields
//      of the line, in any layout it takes;
//   2. the fast path of the reader's layout (one per layout shape: an integer, a
//      fixed point at each place, a two-digit exponent; SSE2): the fields of that
//      layout, two at a time (integers four at a time, AVX2, where the processor
//      has it); at a field of another layout the reader takes that layout and
//      goes on in it;
//   3. the general path, scanNumber: any field that neither fast path takes.
//
// Every road gives the correctly rounded double of the field's number, the
// double scanNumber gives, bit for bit (tests/base/field_reader_test.cpp and
// the fuzz target fuzz_trace_file check it). The layout only steers the choice of
// road, never a value.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace plot {

// How many bytes behind the end of a line the reader and its kernels may look at
// (they never use what they hold). The line reader leaves this much room behind
// every line (base/line_reader.h).
inline constexpr std::size_t fieldReadAhead = 32;

// A kernel: parses the leading fields of a line of lineLength characters at line
// (fieldReadAhead readable bytes behind its end), field j being columns
// j * fieldWidth + 1 .. (j + 1) * fieldWidth cut short by the line end; writes
// values[0 .. k) and returns k, the number of leading fields it parsed (0 .. count),
// each the double scanNumber gives for it. The reader finishes the rest.
using FieldKernel = std::size_t (*)(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                                    std::size_t count, double* values);

// The kernel for this processor: the widest one it can run, or null when it can
// run none (the reader's own roads then read every field).
FieldKernel chosenFieldKernel();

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

class FieldReader {
 public:
  // A step the processor cannot take (fours without AVX2) is taken as pairs.
  explicit FieldReader(FieldKernel kernel = chosenFieldKernel(), LayoutStep step = chosenLayoutStep());
  ~FieldReader();
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // values[j] = numericValue of field j, for j = 0 .. count - 1 (see above). The
  // bytes line.data()[line.size() .. line.size() + fieldReadAhead) must be
  // readable. readLine(" 1.5  -2", 4, 3, v) sets v to 1.5, -2, 0. Inline below:
  // the usual line costs one call of the layout's fast path.
  void readLine(std::string_view line, std::size_t fieldWidth, std::size_t count, double* values);

  // The layout of the fast path the next line is first tried in: that of the
  // fields read last by it; none before the first.
  NumberLayout layout() const;

  // The layout prepared for its fast path, and the fast path of its shape, which
  // reads the fields from field on while they are of the layout and returns how
  // many it read. Both are known only to field_reader.cpp.
  struct Layout;
  using LayoutFields = std::size_t (*)(const char* field, std::size_t count, double* values,
                                       const Layout& layout);

 private:
  static constexpr std::size_t noFastPath = ~std::size_t{0};

  // Every line but the usual one, from field from on; kernelTried: the kernel
  // has had the line already.
  void readLineApart(std::string_view line, std::size_t fieldWidth, std::size_t count, double* values,
                     std::size_t from, bool kernelTried);
  std::size_t layoutFields(const char* line, std::size_t fieldWidth, std::size_t from, std::size_t whole,
                           double* values);
  void takeLayout(const Layout& layout);

  FieldKernel kernel_;
  bool byFour_ = false;                 // the layout fast paths four fields a step
  std::unique_ptr<Layout> layout_;      // the layout seen last, prepared (aligned for the vector registers)
  LayoutFields fields_ = nullptr;       // layout_'s fast path
  std::size_t fastWidth_ = noFastPath;  // layout_'s field width; noFastPath for none
};

inline void FieldReader::readLine(std::string_view line, std::size_t fieldWidth, std::size_t count,
                                  double* values) {
  // The usual line: it holds all its fields whole, and they are of the width of
  // the reader's layout. The kernel takes the leading fields, the layout's fast
  // path what it leaves; whatever is left then goes apart.
  std::size_t span = 0;
  if (fieldWidth == fastWidth_ && !__builtin_mul_overflow(count, fieldWidth, &span) && span <= line.size()) {
    std::size_t j = kernel_ != nullptr ? kernel_(line.data(), line.size(), fieldWidth, count, values) : 0;
    if (j < count) j += fields_(line.data() + j * fieldWidth, count - j, values + j, *layout_);
    if (j != count) readLineApart(line, fieldWidth, count, values, j, true);
    return;
  }
  readLineApart(line, fieldWidth, count, values, 0, false);
}

}  // namespace plot
