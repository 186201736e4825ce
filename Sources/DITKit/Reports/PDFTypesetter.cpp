/*
 * Sets a list of styled paragraphs onto PDF pages with pango and cairo, and streams the finished
 * bytes to a caller's function. One object tracks how far down the current page it has drawn; each
 * paragraph becomes a pango layout whose lines are placed one by one, with page breaks between
 * them as needed. The last page is emitted after the final paragraph, and the surface is then
 * finished so that the remaining bytes and any late error come out. Library failures become
 * exceptions through status checks.
 */
#include "DITKit/Reports/PDFTypesetter.h"

#include "DITKit/Reports/ReportError.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <memory>
#include <pango/pangocairo.h>

namespace DITKit {
namespace {

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double frameLeft = 48;
constexpr double frameTop = 48;
constexpr double frameWidth = 516;
constexpr double frameHeight = 696;
/// Pango sizes are points at 72 dots per inch, the PDF's own unit.
constexpr double pointsPerInch = 72;

constexpr const char* interfaceFamily = "DejaVu Sans";
constexpr const char* preferredMonospacedFamily = "Menlo";
constexpr const char* fallbackMonospacedFamily = "DejaVu Sans Mono";

// These deleters pair each C object with its library's own release function, so an exception from
// a status check leaks nothing.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct FontRelease {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
struct FontOptionsRelease {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
struct IterRelease {
    void operator()(PangoLayoutIter* iterator) const { pango_layout_iter_free(iterator); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Cairo = std::unique_ptr<cairo_t, CairoRelease>;
using Context = std::unique_ptr<PangoContext, GObjectRelease>;
using Layout = std::unique_ptr<PangoLayout, GObjectRelease>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontRelease>;

// A cairo object keeps its first error and ignores later drawing, so one check after a group of
// calls is enough to catch a failure among them.
void check(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw ReportError::drawingFailed(cairo_status_to_string(status));
    }
}

// The closure is the address of the caller's write function, which must stay alive as long as the
// surface. A refusal becomes a write error that the surface keeps until a later check throws it.
cairo_status_t handOver(void* closure, const unsigned char* data, unsigned int length) {
    const auto& write = *static_cast<const std::function<bool(std::string_view)>*>(closure);
    try {
        return write(std::string_view(reinterpret_cast<const char*>(data), length))
                   ? CAIRO_STATUS_SUCCESS
                   : CAIRO_STATUS_WRITE_ERROR;
    } catch (...) {
        return CAIRO_STATUS_WRITE_ERROR; // no exception may cross cairo's C frames
    }
}

// Family names are compared without regard to ASCII case. The list's array is freed here, but the
// families in it belong to the font map.
bool hasFamily(PangoFontMap* fonts, const char* wanted) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(fonts, &families, &count);
    const std::unique_ptr<PangoFontFamily*, GFree> release(families);
    for (int index = 0; index < count; ++index) {
        if (g_ascii_strcasecmp(pango_font_family_get_name(families[index]), wanted) == 0) {
            return true;
        }
    }
    return false;
}

/// Outlines at their true widths: hinting and rounding are for screens.
Context makeContext(PangoFontMap* fonts, cairo_t* cairo) {
    Context context(pango_font_map_create_context(fonts));
    // At 72 dots per inch a size of 10 points comes out as 10 PDF units; a 96 dpi setting would
    // make it about 13.3.
    pango_cairo_context_set_resolution(context.get(), pointsPerInch);
    const std::unique_ptr<cairo_font_options_t, FontOptionsRelease> options(
        cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context.get(), options.get());
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    // Comes after the options are set, so that the context takes up the state of the cairo target
    // it will draw to.
    pango_cairo_update_context(cairo, context.get());
    return context;
}

// Holds the pen's place between paragraphs: position_ is the height used below the top of the
// frame, and linesOnPage_ tells an empty page from a started one. The cairo context is borrowed
// and must outlive this object.
class Typesetter {
public:
    Typesetter(cairo_t* cairo, PangoFontMap* fonts)
        : cairo_(cairo), context_(makeContext(fonts, cairo)),
          monospacedFamily_(hasFamily(fonts, preferredMonospacedFamily)
                                ? preferredMonospacedFamily
                                : fallbackMonospacedFamily) {}

    void set(const ReportLayout::Paragraph& paragraph) {
        const Layout layout = layoutOf(paragraph);
        // A paragraph that fits on a page is not split: a table row set on
        // several lines keeps its digest on the page of its file name.
        PangoRectangle whole;
        pango_layout_get_extents(layout.get(), nullptr, &whole);
        const double paragraphHeight = pango_units_to_double(whole.height);
        // With 600 points used, a 120-point paragraph would reach 720, past the 696-point frame,
        // so it moves to a new page whole. One taller than the frame starts where it is and is
        // split by the line loop.
        if (linesOnPage_ > 0 && position_ + paragraphHeight > frameHeight &&
            paragraphHeight <= frameHeight) {
            nextPage();
        }
        const std::unique_ptr<PangoLayoutIter, IterRelease> iterator(
            pango_layout_get_iter(layout.get()));
        PangoLayoutIter* lines = iterator.get();
        do {
            PangoRectangle extent;
            pango_layout_iter_get_line_extents(lines, nullptr, &extent);
            const double top = pango_units_to_double(extent.y);
            const double height = pango_units_to_double(extent.height);
            const double baseline = pango_units_to_double(pango_layout_iter_get_baseline(lines));
            // A line that would reach below the frame starts the next page;
            // the first line of a page is always set, so every page advances.
            if (linesOnPage_ > 0 && position_ + height > frameHeight) {
                nextPage();
            }
            // Pango draws a line from its baseline, and its extents count from the top of the
            // layout, not the page. Subtracting the line's top leaves the drop to the baseline:
            // top 30, baseline 41 and position 100 give y = 48 + 100 + 11 = 159.
            cairo_move_to(cairo_, frameLeft, frameTop + position_ + (baseline - top));
            pango_cairo_show_layout_line(cairo_, pango_layout_iter_get_line_readonly(lines));
            position_ += height;
            ++linesOnPage_;
        } while (pango_layout_iter_next_line(lines));
        // The gap may carry the position past the frame; the next line then starts a new page.
        position_ += paragraph.style.spaceAfter;
        check(cairo_status(cairo_));
    }

    // Emits the page still being filled, since nextPage runs only when another line needs room.
    // With no paragraphs this gives one blank page.
    void finish() {
        cairo_show_page(cairo_);
        check(cairo_status(cairo_));
    }

private:
    Layout layoutOf(const ReportLayout::Paragraph& paragraph) const {
        Layout layout(pango_layout_new(context_.get()));
        const FontDescription font(pango_font_description_new());
        const auto& style = paragraph.style;
        // The static variant keeps the pointer instead of copying the name, which works because
        // the families are constants that last for the whole program.
        pango_font_description_set_family_static(
            font.get(),
            style.font == ReportLayout::Font::monospaced ? monospacedFamily_ : interfaceFamily);
        pango_font_description_set_weight(font.get(), style.font == ReportLayout::Font::bold
                                                          ? PANGO_WEIGHT_BOLD
                                                          : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_size(font.get(), pango_units_from_double(style.size));
        // The layout takes its own copy of the description, so the local one can be freed on
        // return.
        pango_layout_set_font_description(layout.get(), font.get());
        pango_layout_set_width(layout.get(), pango_units_from_double(frameWidth));
        // Breaks between words where possible and inside a word otherwise, so a long digest or
        // path without spaces still stays within the frame.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        // Pango takes only well-formed UTF-8; a file name need not be.
        const std::unique_ptr<gchar, GFree> text(
            g_utf8_make_valid(paragraph.text.data(), static_cast<gssize>(paragraph.text.size())));
        pango_layout_set_text(layout.get(), text.get(), -1);
        return layout;
    }

    void nextPage() {
        cairo_show_page(cairo_);
        check(cairo_status(cairo_));
        // Both values are reset together; a stale line count would make the first line of the new
        // page look like a later one and could push it on again.
        position_ = 0;
        linesOnPage_ = 0;
    }

    cairo_t* cairo_;
    Context context_;
    const char* monospacedFamily_;
    double position_ = 0;
    int linesOnPage_ = 0;
};

} // namespace

void typesetPDF(const std::vector<ReportLayout::Paragraph>& paragraphs,
                const std::function<bool(std::string_view)>& write) {
    // Cairo's closure is an untyped, non-const pointer, hence the cast; handOver turns it back
    // into a const function before calling it.
    Surface surface(cairo_pdf_surface_create_for_stream(
        handOver, const_cast<std::function<bool(std::string_view)>*>(&write), pageWidth,
        pageHeight));
    check(cairo_surface_status(surface.get()));
    {
        Cairo cairo(cairo_create(surface.get()));
        check(cairo_status(cairo.get()));
        // A font map of the document's own: the thread's default one would
        // keep its caches until the thread ends.
        const std::unique_ptr<PangoFontMap, GObjectRelease> fonts(pango_cairo_font_map_new());
        Typesetter typesetter(cairo.get(), fonts.get());
        for (const auto& paragraph : paragraphs) {
            typesetter.set(paragraph);
        }
        typesetter.finish();
    }
    // Finishing writes out what cairo still holds, so write can be called here too. It is done
    // explicitly because a failure inside the destructor could not be reported; the check below
    // turns it into an exception.
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()));
}

// Collects the streamed pieces in memory and never refuses any, so the caller gets the document
// whole or an exception.
std::string typesetPDF(const std::vector<ReportLayout::Paragraph>& paragraphs) {
    std::string document;
    typesetPDF(paragraphs, [&](std::string_view bytes) {
        document.append(bytes);
        return true;
    });
    return document;
}

} // namespace DITKit
