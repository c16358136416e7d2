// Field kernels (field_kernels.h): the portable kernel and the choice of kernel.
// The x86-64 kernels are in field_kernels_x86.cpp.
#include "base/field_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/field_layout.h"

namespace plot {

using field_layout::ClassMasks;
using field_layout::Kind;
using field_layout::Layout;

// ---- the portable kernel --------------------------------------------------------
//
// One field at a time: the class masks of its characters, the layout's checks
// (field_layout.h) on them, then the mantissa digit by digit.

std::size_t portableFieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                                std::size_t count, double* values) {
  if (fieldWidth == 0 || fieldWidth > kernelWidthLimit) return 0;
  const std::size_t whole = field_layout::wholeFields(lineLength, fieldWidth, count);
  if (whole == 0) return 0;
  // The first field alone sets the layout, so a later field with its point in another column ends
  // the run.
  const Layout& layout = field_layout::layoutOf(line, fieldWidth);
  if (layout.kind == Kind::none) return 0;
  // Column of the point, or -1 when there is none to skip. "  -123.456789" has mantissaEnd 13 and
  // fraction 6, so its point is column 13 - 1 - 6 = 6.
  const int point =
      layout.kind == Kind::integer || layout.fraction == 0 ? -1 : layout.mantissaEnd - 1 - layout.fraction;

  for (std::size_t j = 0; j < whole; ++j) {
    const char* field = line + j * fieldWidth;
    ClassMasks m;
    for (std::size_t k = 0; k < fieldWidth; ++k) {
      const auto c = static_cast<unsigned char>(field[k]);
      const uint64_t bit = uint64_t{1} << k;
      // The subtraction is unsigned, so characters below '0' wrap to huge values and one
      // comparison tests both ends of the range.
      if (c - unsigned{'0'} <= 9) m.digit |= bit;
      if (c == ' ') m.blank |= bit;
      if (c == '-') m.minus |= bit;
      if (c == '+') m.plus |= bit;
      if ((c | layout.caseFold[k]) == layout.fixedChar[k]) m.fixed |= bit;
    }
    // The masks have room for several fields of 16 bits each; only the low 16 bits describe this
    // one. Returning j leaves values[j] and those behind it untouched.
    if ((field_layout::misfits(m, layout) & 0xFFFF) != 0) return j;

    uint64_t mantissa = 0;
    for (int k = 0; k < layout.mantissaEnd; ++k) {
      if (k == point) continue;
      const auto digit = static_cast<unsigned>(static_cast<unsigned char>(field[k]) - '0');
      // Blanks and the sign count as leading zeros: "  -12" runs 0, 0, 0, 1, 12. Sixteen digits at
      // most stay below 10^16, so the sum cannot overflow.
      mantissa = mantissa * 10 + (digit <= 9 ? digit : 0);
    }
    const int power = layout.kind == Kind::exponent ? field_layout::powerOf(field, layout) : -layout.fraction;
    const int index = field_layout::powerIndex(power);
    // From 2^53 on, a double cannot hold every integer, so the conversion below could round before
    // the division does.
    if (index < 0 || mantissa >= uint64_t{1} << 53) {
      values[j] = field_layout::slowField(field, layout);
      continue;
    }
    const auto i = static_cast<std::size_t>(index);
    const double v = static_cast<double>(mantissa) * field_layout::powerFactors.factor[i] /
                     field_layout::powerFactors.divisor[i];
    // Masking with the leading part keeps the minus of an exponent, as in "1.5E-03", from negating
    // the value. Negating a zero gives -0.
    values[j] = (m.minus & layout.leading) != 0 ? -v : v;
  }
  return whole;
}

// ---- the choice ------------------------------------------------------------------

std::string_view nameOf(FieldKernelKind kind) {
  switch (kind) {
    case FieldKernelKind::avx2:
      return "avx2";
    case FieldKernelKind::avx512:
      return "avx512";
    case FieldKernelKind::portable:
      break;
  }
  return "portable";
}

FieldKernel fieldKernel(FieldKernelKind kind) {
  switch (kind) {
    case FieldKernelKind::portable:
      return portableFieldKernel;
#if defined(__x86_64__)
    case FieldKernelKind::avx2:
      return __builtin_cpu_supports("avx2") ? avx2FieldKernel : nullptr;
    case FieldKernelKind::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? avx512FieldKernel
                                                                                     : nullptr;
#else
    case FieldKernelKind::avx2:
    case FieldKernelKind::avx512:
      return nullptr;
#endif
  }
  return nullptr;
}

namespace {

FieldKernelKind chooseKernel() {
  FieldKernelKind best = FieldKernelKind::portable;
  // The last usable kind wins, so allFieldKernels must stay ordered from narrowest to widest.
  for (const FieldKernelKind kind : allFieldKernels) {
    if (fieldKernel(kind) != nullptr) best = kind;
  }
  return best;
}

}  // namespace

FieldKernelKind bestFieldKernelKind() {
  static const FieldKernelKind kind = chooseKernel();
  return kind;
}

// Never nullptr: chooseKernel starts from portable and moves only to kinds whose kernel is not
// null.
FieldKernel bestFieldKernel() { return fieldKernel(bestFieldKernelKind()); }

}  // namespace plot
