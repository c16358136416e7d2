// Conventions shared by every layer, written once here; the other headers point
// to this one. Then the map: the road of one sample through the code, and the
// fast paths on it with what each must equal.
//
// Layers, each using only those below it (the folders show them, and every
// include names its folder: "base/text.h"); folders on one line are siblings
// that do not use each other:
//   base/     plain helpers: text and number reading and writing (text.h, the
//             line reader line_reader.h, the field reader field_reader.h, the
//             nine-digit exponent writer exponent_text.h), saturating
//             conversions (convert.h), large buffers (large_buffer.h), the
//             processor's instruction sets for the fast paths (cpu_features.h),
//             the console interface the plotting layer reports through
//             (console.h), the process's standard descriptors (process.h), the
//             tools' command line on getopt_long (command_line.h), these
//             conventions
//   files/    safe output files: written whole or not at all (byte_sink.h,
//             atomic_output.h), the output plan checked before the first output
//             is opened (output_plan.h), several outputs put in place together
//             (staged_files.h); kalvane and duvesk write no files
//   raster/   the raster core: framebuffer (framebuffer.h), rasterizer and column
//             spans (raster.h), the polyline (polyline.h) and its column batch
//             (column_batch.h), font (font.h: FreeType's face in
//             font_face.h, loaded on first use, and the glyphs prepared at build
//             time in prepared_glyphs.h), PNG (png.h)
//   display/  the Display (display.h), a facade over its console
//             (text_console.h), its pen and painting (painter.h) and its window
//             pump (window_pump.h, over the window of window.h); the recorder
//             interface (recorder.h) through which every operation and what it
//             paints reach the outputs, and the operation log (operation_log.h),
//             one such recorder
//   picture/ | core/   the pictures plotrender draws as recorders of the Display:
//             the picture at a scale (scaled_picture.h), the vector picture
//             (vector_picture.h, cairo), a figure kept for its fitted page
//             (figure.h) and its colours (figure_palette.h) | the plotting layer: parameters, trace
//             files (read by trace_file.h, written by trace_file_writer.h, a
//             target of its own that links base/ alone), scaling, plot box, the
//             texts both programs print and the one failure path (messages.h),
//             the dialogue step both programs share, the working directory's
//             lock as a plot reads it (directory_lock.h)
//   seismic/  seismic data: miniSEED and SAC readers (input.h) over one plain or
//             gzip input stream (input_stream.h), channel codes and selection
//             (channels.h), UTC time (utc_time.h), the window assembled into
//             traces (assemble.h), the processing (processing.h), and the texts
//             of their messages (messages.h)
//   kalvane/ | duvesk/   the two programs
//   tools/    plotrender (which runs either program), quorvel-import and
//             display-demo, no tool using another; each program links its window
//             explicitly (tools/quorvel-import links none: it has no Display)
// tests/, bench/ and fuzz/ may use any layer. scripts/check-layers (run by
// scripts/test) fails on an include or a link that reaches a layer above its
// file's, or a sibling, or another tool.
//
// The console: base/console.h is an interface of its own, which the Display
// implements. The trace reader and the failure path (core/trace_file.h,
// core/messages.h) need only print, line end and stop, so they name no Display
// and a test runs them over a console that records the calls; the calls are
// virtual, but they happen on the way to a fatal stop only. What draws or asks
// (the plot box, the dialogue step, the programs) takes Display& openly: core
// links the display layer, and pretending otherwise would buy nothing.
//
// - Samples count from 1. Index 0 of every trace buffer exists but is never used.
// - Text positions (leftOf, midOf, findIn, ...) count from 1.
// - Pixel coordinates: origin at the top-left corner of the drawing area, x grows
//   to the right, y grows downward. "Top" is the smaller y, "bottom" the larger y.
// - 40 pixels make one centimetre of plot, in both directions.
// - A real position becomes a pixel as floor(v + 0.5) (convert.h: pixelOf), so a
//   position exactly halfway between two pixels goes to the larger coordinate.
// - Storing a real into an integer field rounds to nearest, halves to even
//   (convert.h: roundHalfEven). "The integer part" means floor unless a place
//   says toward zero. Every real-to-integer conversion saturates at the limits
//   of a 32-bit integer; NaN becomes 0.
// - A "blank" is the space character alone; a tab is an ordinary character.
//
// The road of a sample (kalvane; duvesk differs where it says so):
//   1. core/parameters.cpp   readParameterList (duvesk: parseParameterLine) reads
//                            quorvel.par's numbers into the PlotJob; readEntry its
//                            file lines; core/dialogue.cpp readAndCheckEntries
//                            looks each file up.
//   2. core/trace_file.cpp   readTraceFile: the header and format line, then the
//                            data lines from base/line_reader.h's buffer,
//   3. base/field_reader.h   FieldReader::readLines: whole blocks of eight lines
//                            of one layout straight from that buffer (the block
//                            path, base/field_block_path.cpp), any other line
//                            by FieldReader::readLine (the layout fast path two
//                            or four fields a step, base/field_layout_path.cpp;
//                            scanNumber), the fields into the TraceBuffer;
//                            readTraceFile measures the window as it goes
//                            (its sum and range where the mean is taken off,
//                            else its peak: a ValueMeasure).
//   4. core/scaling.cpp      scaleTrace: the window moved to the start, mean,
//                            peak, full scale and pixel factor from that
//                            measure, the samples otherwise left as read;
//   5. core/scaling.h        toPixel: the sample's pixel row (duvesk: column and
//                            row) in the PlotBox (core/plot_box.h), the mean
//                            taken off there (TraceScaling::offset), the one
//                            place where values become rows (duvesk: its batch
//                            form core/xy_points.h toPixelPoints, a piece of
//                            points at a time);
//   6. kalvane/kalvane.cpp   drawOverlayTrace: Display::drawSampleRun, the whole
//                            trace as one run of samples (duvesk/duvesk.cpp
//                            drawXyCurve: Display::drawPointRun, a piece of
//                            mapped points at a time, chained on the last);
//   7. display/display.h     Display::drawSampleRun (and drawPointRun) cuts the
//                            run into pieces chained on the point each returns,
//                            and between them lets the WindowPump
//                            (window_pump.h) keep the window alive;
//      display/painter.h     Painter::sampleRun hands each piece to every
//                            recorder (display/recorder.h: Recorder::sampleRun;
//                            the operation log, OperationLog, writes its lines,
//                            the pictures of plotrender's --scale, --svg, --pdf
//                            take its segments) when there are recorders; then
//                            Polyline::sampleRun (Painter::pointRun likewise,
//                            Recorder::pointRun, Polyline::pointRun;
//                            Display::drawLine:
//                            Painter::drawLine, whose recordSegment is the one
//                            place of every single segment, to
//                            Recorder::segment, then Polyline::segment);
//   8. raster/polyline.h    Polyline::sampleRun fills the open span, then
//                            raster/column_batch.h drawSampleRun gathers each
//                            pixel column's ColumnSpan (raster/raster.h) from
//                            its samples' extremes and fills it;
//                            Polyline::pointRun fills the open span, then
//                            thinPointRun (raster/raster.h) sets the pixels of
//                            a thin pen's short segments from their end points
//                            (other pens: Polyline::segment for each);
//                            Polyline::segment joins the open column span or
//                            fills it and starts anew; fillSpan and rasterLine
//                            (raster/raster.cpp) set the pixels of the
//                            Framebuffer (raster/framebuffer.h) through its
//                            rectangle fill and its pixel cursor, its only
//                            writers;
//   9. display/window.cpp    Window::present shows the framebuffer (while drawing,
//                            every 100 ms, and at each wait for Return); or
//      raster/png.cpp       writePng writes it (tools/plotrender, --png).
//
// The fast paths on that road, each behind the interface of its plain form, what
// it must equal, and what proves it:
// - scanNumber's one exact multiplication or division (mantissa up to 2^53, power
//   of ten up to 22) = std::from_chars of the same characters:
//   tests/base/text_test.cpp (TextScanNumber), fuzz_parameter_list/line.
// - FieldReader's layout fast paths = scanNumber of each field, bit for bit:
//   tests/base/field_reader_test.cpp, fuzz_trace_file (a model of the reader on
//   the general path). The layout paths four fields a step (integers, AVX2) = the
//   pair paths, values and stopping field: the reader's tests run with both steps
//   (FieldReaderEachStep), fuzz_field_reader_steps.
// - FieldReader's block path (readLines: blocks of eight data lines straight from
//   the line reader's buffer; AVX2 and FMA, chosen at run time) = the line path,
//   bit for bit, and it takes only whole blocks of its layout: the reader's tests
//   with the block path on and off (FieldReaderBlockPath), fuzz_field_block. Its
//   quotient fma(X, hi, X * lo) = the correctly rounded X / 10^k for every
//   mantissa it takes (blockProvenDigits): bench/quotient_check.cpp, run by hand.
//   Its measure of the values as it reads them (readLines with a ValueMeasure:
//   the window's sum in sample order and its range, or its peak, which
//   readTraceFile takes for the lines wholly in the window) = the line path's,
//   and the sum of the values one after the other: FieldReaderBlockPath;
//   tests/core/trace_file_test.cpp (WindowSumInSampleOrder,
//   WindowMeasureAsScaleTraceTakesIt).
// - drawSampleRun from column extremes = rasterLine for every segment of the run,
//   bit for bit (smooth, noisy, steep, clipped, NaN and infinite samples, pens of
//   width 0 to 40, dotted, runs in pieces): tests/raster/column_batch_test.cpp;
//   Display::drawSampleRun = drawLine of whole pixels for every segment, picture
//   and operation log, with the runs chained on open spans and single segments:
//   tests/display/polyline_merge_test.cpp (SampleRunsEqualOneSegmentAtATime,
//   SampleRunLogsItsSegmentsAndDrawsTheSameWithoutALog).
// - readTraceFile's window measure = scaleTrace's own (the sum in sample order,
//   the range, the peak; NaN, -0, infinities, the zeros of samples the file does
//   not hold): tests/core/scaling_test.cpp (TakesTheWindowMeasureItIsGiven),
//   tests/core/trace_file_test.cpp (WindowSumInSampleOrder,
//   WindowMeasureAsScaleTraceTakesIt), fuzz_trace_file.
// - The mean taken off where a sample becomes a pixel (toPixel with the
//   TraceScaling: sample - offset), its peak from the window's range = the mean
//   taken off every sample in place before the peak pass: the same mean, peak
//   and pixel of every sample (a mean that is no finite number is still taken
//   off in place): tests/core/scaling_test.cpp
//   (DrawsEverySampleWhereTakingTheMeanOffInPlaceDid).
// - pixelOf without a call to floor = the saturated floor(v + 0.5):
//   tests/base/convert_test.cpp (PixelOfIsTheSaturatedFloorOfTheSum).
// - valueRange, a column's smallest and largest sample, four values a step
//   (AVX2, where the processor has it) = two a step (SSE2) = a plain loop, NaNs
//   passed over and flagged, -0 and +0 one value: tests/raster/column_batch_test.cpp
//   (ValueRangeStepsAgree, ValueRangePassesOverNaNs); fillBlock's rows of a full
//   block in SSE2, the framebuffer's lines asked for ahead = the plain blend of
//   every column: drawSampleRun's test above.
// - drawSampleRun's search for a column's last sample = the column of every
//   sample: tests/raster/column_batch_test.cpp, and kalvane's placing of every
//   sample: tests/programs/kalvane_plot_test.cpp (KalvaneSamplePlacing).
// - fillSpan's short thin column = the pen's rectangle, and both = rasterLine of
//   the column's vertical line: tests/raster/raster_test.cpp
//   (ColumnSpanTest.FillIsTheVerticalLineOfThePen).
// - Polyline's gathering of a column into one span and its neighbour step =
//   rasterLine for every segment:
//   tests/display/polyline_merge_test.cpp; the picture with and without an
//   operation log: tests/programs/unrecorded_picture_test.cpp and
//   fuzz_kalvane_run / fuzz_duvesk_run.
// - rasterLine's walk for solid pens on the surface = the clipped general walk:
//   tests/raster/raster_test.cpp (MatchesTheReferenceOnRandomLines and the
//   clipping cases).
// - The log's integer writer for whole numbers = the shortest round-trip form:
//   tests/display/display_test.cpp (NumbersInTheShortestRoundTripForm).
// - OperationLog::sampleRun, which writes a piece's lines in one loop = the
//   recorder's own sampleRun, a segment at a time:
//   tests/display/polyline_merge_test.cpp
//   (SampleRunLogsItsSegmentsAndDrawsTheSameWithoutALog).
// - toPixelPoints, two points a step on SSE2 = toPixel of every sample (NaN,
//   infinities, -0, halves, huge values, NaN and infinite edges and centres):
//   tests/core/xy_points_test.cpp.
// - Display::drawPointRun, thinPointRun's segments of up to two steps set from
//   their end points = drawLine of whole pixels for every segment, picture and
//   operation log (every octant and length 0 to 4 from either end, clipped at
//   every edge, pens of width 0 to 9, dotted, runs in pieces):
//   tests/display/polyline_merge_test.cpp (PointRunsEqualOneSegmentAtATime,
//   PointRunLogsItsSegmentsAndDrawsTheSameWithoutALog).
// - Large buffers mapped in huge pages = calloc's zeros:
//   tests/base/large_buffer_test.cpp.
// - cpuHas, the instruction sets as the loader found them = __builtin_cpu_supports:
//   tests/base/cpu_features_test.cpp.
// - The glyphs prepared at build time (raster/prepared_glyphs.h) = FreeType's
//   rendering of each, whatever the face rendered before; a font drawing from them
//   = one that renders every glyph: tests/raster/font_test.cpp (PreparedGlyphs).
//   A glyph's pixel on white from the table of its colour = the blend of any
//   background: tests/raster/font_test.cpp (BlendsEveryCoverageOverWhite).
// - The Painter's clear after texts alone, which fills only the rows of their ink
//   = a fill of the whole surface: tests/display/display_test.cpp
//   (ClearLeavesAllBackgroundWhateverWasPainted).
// - The figure plotrender --figure keeps (picture/figure.h), upright segments of
//   one column gathered into one, drawn on its page = the picture drawn from
//   every operation as it came: tests/picture/figure_test.cpp
//   (KeptOperationsDrawThePictureTheyCameFrom); its PNG at scale 1 = the
//   Display's framebuffer on the fitted page, but for the closing prompt's box:
//   tests/programs/plotrender_figure_test.cpp (LeavesOutTheClosingPromptAndNothingElse).
// - writePng's 8-bit grey file of an all-grey picture = the RGB file's pixels
//   when decoded, and one coloured pixel anywhere keeps the RGB file:
//   tests/raster/png_test.cpp (WritesGreyPicturesAsGreyAndAnyColourAsRgb).
// - writePng's fast road (raster/row_deflate.h: runs of zeros and literals, the
//   Adler-32 check a word at a time, the picture guessed grey and written again
//   as RGB at its first colour) = a zlib stream whose check zlib accepts,
//   decoding to the picture, as zlib's road does: tests/raster/row_deflate_test.cpp,
//   tests/raster/png_test.cpp (BothDeflatesDecodeToThePicture).
#pragma once

#include <cstdint>

namespace plot {

inline constexpr int32_t pixelsPerCm = 40;
inline constexpr int32_t leftMargin = 20;  // pixels from the left edge of the surface to the box
inline constexpr int32_t topMargin = 40;   // pixels from the top edge of the surface to the box

}  // namespace plot
