// Field kernels: wide readers for the usual fixed-width data lines of a trace
// file, ("   -123.456789", "   -1234", "  1.2345678E+02"), that the trace
// reader's field loop can call before it reads what is left of a line itself.
//
// Every kernel has one signature:
//
//   std::size_t kernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
//                      std::size_t count, double* values);
//
// It reads the leading fields of line, field j being columns j * fieldWidth + 1 ..
// (j + 1) * fieldWidth (the field reader, field_reader.h, counts them the same way), stores
// values[j] for each one it reads and returns how many it read, from 0 to count;
// values behind those it read are left as they were. Each value is bit for bit numericValue of the field's
// text. A kernel stops at the first field that is not of the line's layout (below), at the first field that
// the end of the line cuts short, and after count fields; what it did not read the
// caller (the field reader) reads itself. Bytes line[lineLength .. lineLength + kernelReadAhead)
// must be readable (the kernels never use what they hold); the trace reader leaves
// fieldReadAhead bytes behind every line, which is more.
//
// The layout of a line is taken from its first field, of width 1 to 16
// (kernelWidthLimit): the mantissa is the whole field, or all but the last four
// characters when they are an exponent (e or E, a sign, two digits; fields of 6 or
// more characters); the mantissa's point, if any, stands where the first field has
// it, with at least one digit behind it. A field is of that layout when its
// mantissa is blanks, an optional sign and digits up to the point (or, without a
// point, up to the mantissa's end, at least one digit), then digits only, and its
// exponent (if the layout has one) is the letter, a sign and two digits. So all of
// "     0.361487", "    -.5", "   +42", " -3.540077e+01" are fields of their
// first field's layout, and a blank field, "1.5 ", "- 1" and "1.5d0" are no field
// of any. A field of the layout whose value needs more than one exact operation
// (a mantissa of 2^53 or more, a power of ten beyond 10^22) is read by numericValue
// itself; the others are their integer mantissa times or divided by one exact power
// of ten, one correctly rounded operation, which is what numericValue gives.
//
// The kernels: portable (plain C++, every platform), and on x86-64 AVX2 (two
// fields a 256-bit register) and AVX-512 (AVX512F and AVX512BW, four a 512-bit
// register), each compiled for its own instruction set alone, so that the program
// runs on any x86-64. bestFieldKernel picks the widest one the processor has.
//
// Speed (bench/README.md, fieldKernel/*): on the AMD EPYC of the benchmark machine
// (AVX2, no AVX-512) a FieldReader with the AVX2 kernel in front reads a (5f13.6)
// line at 7.6 ns a field, with the portable kernel at 37 ns, and the reader's own
// SSE2 layout path alone at 3.9 ns: chosenFieldKernel (field_reader.h) puts a
// kernel in front of the reader's fast path only where a benchmark on its
// processor shows a gain, and here none does.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/field_reader.h"
#include "base/text.h"

namespace plot {

// Fields wider than this are no kernel's (they read none).
inline constexpr std::size_t kernelWidthLimit = 16;

// How far behind the line end a kernel may read: a 16-byte load at the start of
// the line's last whole field.
inline constexpr std::size_t kernelReadAhead = 16;
static_assert(kernelReadAhead <= fieldReadAhead, "the line reader's room must cover the kernels' loads");

enum class FieldKernelKind { portable, avx2, avx512 };

inline constexpr FieldKernelKind allFieldKernels[] = {FieldKernelKind::portable, FieldKernelKind::avx2,
                                                      FieldKernelKind::avx512};

// "portable", "avx2", "avx512".
std::string_view nameOf(FieldKernelKind kind);

// The kernel of that kind, or nullptr when it is not built for this platform or
// the processor lacks its instructions. fieldKernel(FieldKernelKind::portable) is
// never nullptr. Tests and benchmarks call a kernel of their choice this way.
FieldKernel fieldKernel(FieldKernelKind kind);

// The widest kernel this processor runs: AVX-512, else AVX2, else portable.
// Looked up once.
FieldKernelKind bestFieldKernelKind();
FieldKernel bestFieldKernel();

// The kernels themselves. Calling avx2FieldKernel or avx512FieldKernel on a
// processor without those instructions is an illegal instruction: go through
// fieldKernel or bestFieldKernel.
std::size_t portableFieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                                std::size_t count, double* values);
#if defined(__x86_64__)
std::size_t avx2FieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                            std::size_t count, double* values);
std::size_t avx512FieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                              std::size_t count, double* values);
#endif

}  // namespace plot
